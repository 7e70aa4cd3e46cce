/*
 * Gives no value for every file name, without opening the file.
 */
#include "platform/version_record.h"

namespace vorlan::platform {

std::optional<std::string> readFileVersion(const std::string&) { return std::nullopt; }

}  // namespace vorlan::platform
