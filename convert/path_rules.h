// The path rules. Names are UTF-8. On POSIX systems paths use "/" and have no
// drive colon; on Windows "\" and the drive colon end a folder part, and full
// paths are the system's (platform/path.h).
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// Replaces everything from the last "." after the last "/" ("\" or ":") by
// `extension`, or appends it when there is no such dot.
std::string changeFileExt(std::string_view name, std::string_view extension);
// The name's extension without its ".": the text after the last "." that
// follows the last "/" ("\" or ":"); empty when there is none.
std::string extractFileExt(std::string_view name);
// The name up to and including its last "/" ("\" or ":"); empty when it has none.
std::string extractFilePath(std::string_view name);

// The full path: a relative name against the current working folder, "." and
// ".." resolved on the text alone (Windows: GetFullPathNameW); empty when it
// cannot be resolved.
std::string expandFileName(std::string_view name);
// The full path of `name` as above, or `name` as given when none can be
// formed: how messages and commands name a file the user gave.
std::string fullPathOrName(std::string_view name);
// The same against `baseFolder` (a full path) instead of the working folder;
// empty when the name is relative and `baseFolder` is not a full path.
std::string expandFileName(std::string_view name, std::string_view baseFolder);

// The full path of `fileName` taken relative to `folder`, or empty when the
// folder cannot be entered (missing, not a folder, no search permission, empty).
// Does not touch the process's working folder, so it is safe from any thread.
std::string expandPathIn(std::string_view folder, std::string_view fileName);

// True for an existing regular file (not a folder, device or FIFO).
bool fileExists(std::string_view name);

}  // namespace vorlan
