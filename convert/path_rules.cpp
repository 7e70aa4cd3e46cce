/*
 * Splits and resolves path names. The extension and folder functions work on the text alone,
 * cutting at the last delimiter, while the others ask the platform for full paths and file status.
 * An empty string or false reports failure, except where the given name serves as fallback.
 */
#include "convert/path_rules.h"

#include "platform/path.h"

namespace vorlan {

std::string changeFileExt(std::string_view name, std::string_view extension) {
    // Dots and delimiters are searched together, so a folder's dot is never cut: in "a.b/c" the
    // last hit is "/", and ".x" gives "a.b/c.x".
    const auto at = name.find_last_of(std::string(".") + std::string(platform::pathDelimiters()));
    if (at != std::string_view::npos && name[at] == '.') return std::string(name.substr(0, at)) + std::string(extension);
    return std::string(name) + std::string(extension);
}

std::string extractFileExt(std::string_view name) {
    const auto at = name.find_last_of(std::string(".") + std::string(platform::pathDelimiters()));
    // A trailing dot also gives an empty result, the same as no extension.
    if (at == std::string_view::npos || name[at] != '.') return {};
    return std::string(name.substr(at + 1));
}

std::string extractFilePath(std::string_view name) {
    const auto at = name.find_last_of(platform::pathDelimiters());
    return at == std::string_view::npos ? std::string() : std::string(name.substr(0, at + 1));
}

std::string expandFileName(std::string_view name, std::string_view baseFolder) {
    return platform::fullPathAgainst(name, baseFolder);
}

std::string expandFileName(std::string_view name) { return platform::fullPath(name); }

std::string fullPathOrName(std::string_view name) {
    std::string full = expandFileName(name);
    return full.empty() ? std::string(name) : full;
}

std::string expandPathIn(std::string_view folder, std::string_view fileName) {
    // A NUL is refused up front because C-string system calls would stop at it and check a shorter
    // path.
    if (folder.empty() || folder.find('\0') != std::string_view::npos) return {};
    const std::string directory = expandFileName(folder);
    if (directory.empty()) return {};
    // The folder could be made the working folder. The name is then resolved
    // against it without touching the process's working folder.
    if (!platform::canEnterFolder(directory)) return {};
    return expandFileName(fileName, directory);
}

bool fileExists(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    return platform::isRegularFile(std::string(name));
}

}  // namespace vorlan
