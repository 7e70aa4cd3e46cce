// The system's own words for a failure, as the program's messages carry them
// (strerror's on Linux, FormatMessageW's on Windows): what a test expects
// after "Cannot open file "...". " and "Cannot create file "...". ".
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/file.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"

namespace vorlan::test {

// Why `path` cannot be opened for reading; a folder opens on some systems
// and is then refused as readTextLines refuses it.
inline std::string openFailureWords(const std::string& path) {
    std::error_code error;
    platform::InputFile file = platform::InputFile::open(path, error);
    if (error) return platform::errorText(error);
    return platform::errorText(platform::errnoError(EISDIR));
}

// Why `path` cannot be made.
inline std::string createFailureWords(const std::string& path) {
    platform::FileReplacement replacement(path);
    platform::ReplaceFailure failure;
    replacement.begin(failure);
    return platform::errorText(failure.error);
}

}  // namespace vorlan::test
