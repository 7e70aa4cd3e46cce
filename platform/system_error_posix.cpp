/*
 * Turns the current errno into a generic-category code, and error codes into strerror's words.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace vorlan::platform {

std::error_code lastError() { return errnoError(errno); }

std::string errorText(const std::error_code& error) { return std::strerror(error.value()); }

}  // namespace vorlan::platform
