/*
 * Builds full paths from text and asks the system only for the working folder and the file tests.
 * fullPath finds the working folder for a relative name and leaves joining and resolving to
 * fullPathAgainst. Links are not followed there, so "link/.." vanishes wherever the link leads.
 */
#include "platform/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace vorlan::platform {

std::string_view pathDelimiters() { return "/"; }

std::string fullPathAgainst(std::string_view name, std::string_view baseFolder) {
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
    // The parts are views into `joined`, which must stay unchanged until the result is built.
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
    // No parts left means the root. A closing slash in the name is kept: "../c/" against "/a/b"
    // gives "/a/c/".
    if (result.empty() || name.back() == '/') result += '/';
    return result;
}

std::string fullPath(std::string_view name) {
    if (name.empty()) return {};
    if (name.front() == '/') return fullPathAgainst(name, {});
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) break;
        // ERANGE means a buffer too short, so it doubles and asks again.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return fullPathAgainst(name, buffer.data());
}

bool canEnterFolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // AT_EACCESS tests the effective user and group, which chdir goes by too.
    return ::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) == 0;
}

bool isRegularFile(const std::string& name) {
    struct stat info {};
    // stat follows links, so a link to a regular file counts.
    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vorlan::platform
