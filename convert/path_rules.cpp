#include "convert/path_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace vorlan {

std::string ChangeFileExt(std::string_view name, std::string_view extension) {
    const auto at = name.find_last_of("./");
    if (at != std::string_view::npos && name[at] == '.') return std::string(name.substr(0, at)) + std::string(extension);
    return std::string(name) + std::string(extension);
}

std::string ExtractFileExt(std::string_view name) {
    const auto at = name.find_last_of("./");
    if (at == std::string_view::npos || name[at] != '.') return {};
    return std::string(name.substr(at + 1));
}

std::string ExtractFilePath(std::string_view name) {
    const auto slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string ExpandFileName(std::string_view name, std::string_view baseFolder) {
    if (name.empty()) return {};
    std::string joined;
    if (name.front() == '/') {
        joined = std::string(name);
    } else {
        if (baseFolder.empty() || baseFolder.front() != '/') return {};
        joined = std::string(baseFolder) + "/" + std::string(name);
    }
    // "." and ".." on the text alone; ".." at the root stays at the root.
    std::vector<std::string_view> parts;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const auto part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty() || name.back() == '/') result += '/';
    return result;
}

std::string ExpandFileName(std::string_view name) {
    if (name.empty()) return {};
    if (name.front() == '/') return ExpandFileName(name, {});
    std::string cwd;
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) break;
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return ExpandFileName(name, buffer.data());
}

std::string FullPathOrName(std::string_view name) {
    std::string full = ExpandFileName(name);
    return full.empty() ? std::string(name) : full;
}

std::string ExpandPathIn(std::string_view folder, std::string_view fileName) {
    if (folder.empty() || folder.find('\0') != std::string_view::npos) return {};
    const std::string directory = ExpandFileName(folder);
    if (directory.empty()) return {};
    // The folder could be made the working folder: an existing directory that
    // may be searched. The name is then resolved against it on the text alone.
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    if (::faccessat(AT_FDCWD, directory.c_str(), X_OK, AT_EACCESS) != 0) return {};
    return ExpandFileName(fileName, directory);
}

bool FileExists(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    struct stat info {};
    return ::stat(std::string(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vorlan
