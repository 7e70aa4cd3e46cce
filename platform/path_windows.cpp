#include "platform/path.h"

#include <windows.h>

#include "platform/private/wide_windows.h"

namespace vorlan::platform {

namespace {

bool isDelimiter(wchar_t c) { return c == L'\\' || c == L'/'; }

// A name that GetFullPathNameW takes without the working folder: "C:\...",
// "\\server\share\..." (a rooted "\name" or a drive-relative "C:name" still
// depends on the working folder's drive, as the system decides).
bool isFull(std::wstring_view name) {
    if (name.size() >= 3 && name[1] == L':' && isDelimiter(name[2])) return true;
    return name.size() >= 2 && isDelimiter(name[0]) && isDelimiter(name[1]);
}

std::wstring fullPathOf(const std::wstring& name) {
    std::wstring result(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(result.size()), result.data(), nullptr);
        if (size == 0) return {};
        if (size < result.size()) {
            result.resize(size);
            return result;
        }
        result.resize(size);
    }
}

}  // namespace

std::string_view pathDelimiters() { return "\\:"; }

std::string fullPath(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return {};
    return windows::narrow(fullPathOf(windows::widen(name)));
}

std::string fullPathAgainst(std::string_view name, std::string_view baseFolder) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return {};
    const std::wstring wide = windows::widen(name);
    if (isFull(wide)) return windows::narrow(fullPathOf(wide));
    const std::wstring base = windows::widen(baseFolder);
    if (!isFull(base)) return {};
    // A rooted name ("\x") or one with a drive ("D:x") leaves the folder
    // behind as it would with the folder made the working one.
    if (isDelimiter(wide[0])) return windows::narrow(fullPathOf(base.substr(0, 2) + wide));
    if (wide.size() >= 2 && wide[1] == L':') return windows::narrow(fullPathOf(wide));
    return windows::narrow(fullPathOf(base + (isDelimiter(base.back()) ? L"" : L"\\") + wide));
}

bool canEnterFolder(const std::string& folder) {
    const DWORD attributes = ::GetFileAttributesW(windows::widen(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isRegularFile(const std::string& name) {
    const DWORD attributes = ::GetFileAttributesW(windows::widen(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

}  // namespace vorlan::platform

