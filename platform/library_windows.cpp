/*
 * Finds the program's own path, loads DLLs and looks up their exports, with the system's failure
 * turned into text that names the path or symbol concerned.
 */
#include "platform/library.h"

#include <windows.h>

#include "platform/system_error.h"
#include "platform/private/wide_windows.h"

namespace vorlan::platform {

std::string ownProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) return {};
        // A path that does not fit is cut and the buffer's size returned, so only a smaller count
        // means a whole path. Otherwise the buffer doubles, from 260 to 520 characters, and the
        // call is repeated.
        if (size < path.size()) {
            path.resize(size);
            return windows::narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

void* loadLibrary(const std::string& path, std::string& error) {
    // The DLLs it needs are searched beside it first, as beside a program.
    HMODULE module = ::LoadLibraryExW(windows::widen(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) error = path + ": " + errorText(lastError());
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* library, const char* name, std::string& error) {
    FARPROC symbol = ::GetProcAddress(reinterpret_cast<HMODULE>(library), name);
    if (symbol == nullptr) error = std::string(name) + ": " + errorText(lastError());
    return reinterpret_cast<void*>(symbol);
}

}  // namespace vorlan::platform
