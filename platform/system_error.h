// The system's failures as std::error_code: errno values (generic category) on
// POSIX systems, GetLastError values (system category) on Windows, and the
// system's own words for them.
#pragma once

#include <string>
#include <system_error>

namespace vorlan::platform {

// The failure the last system call left behind (errno, or GetLastError).
std::error_code lastError();

// A failure the program names itself, as an errno value (ENOENT, EISDIR ...).
inline std::error_code errnoError(int value) { return {value, std::generic_category()}; }

// The system's text for `error`, as the user reads it: strerror's words for an
// errno value, FormatMessageW's (in UTF-8, without the line end) for a Windows
// error.
std::string errorText(const std::error_code& error);

}  // namespace vorlan::platform
