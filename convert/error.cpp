#include "convert/error.h"

#include <cstring>

#include "convert/path_rules.h"

namespace vorlan {

namespace {

std::string fullPath(const std::string& path) {
    std::string full = ExpandFileName(path);
    return full.empty() ? path : full;
}

}  // namespace

FileOpenError fileOpenError(const std::string& path, int error) {
    return fileOpenError(path, std::string(std::strerror(error)));
}

FileOpenError fileOpenError(const std::string& path, const std::string& reason) {
    return FileOpenError("Cannot open file \"" + fullPath(path) + "\". " + reason);
}

FileCreateError fileCreateError(const std::string& path, int error) {
    return fileCreateError(path, std::string(std::strerror(error)));
}

FileCreateError fileCreateError(const std::string& path, const std::string& reason) {
    return FileCreateError("Cannot create file \"" + fullPath(path) + "\". " + reason);
}

}  // namespace vorlan
