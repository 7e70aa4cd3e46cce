// The version a program file carries in itself.
#pragma once

#include <optional>
#include <string>

namespace vorlan::platform {

// The FileVersion text of the version record of `fileName` (UTF-8): read under
// the record's first translation (language and code page), up to its
// terminating zero, at most 256 characters; empty when the file has no record,
// the record no translation or no FileVersion. Nothing where program files
// carry no version record (POSIX systems): the caller uses its own.
std::optional<std::string> readFileVersion(const std::string& fileName);

}  // namespace vorlan::platform
