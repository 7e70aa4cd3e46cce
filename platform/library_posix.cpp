/*
 * Finds the running program through /proc and loads shared objects with the dynamic linker, whose
 * messages go to the caller.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace vorlan::platform {

std::string ownProgramPath() {
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0) return {};
    return std::string(path, static_cast<std::size_t>(size));
}

void* loadLibrary(const std::string& path, std::string& error) {
    // RTLD_NOW resolves functions at load time, so an undefined one fails here and not in a later
    // call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) error = ::dlerror();
    return handle;
}

void* findSymbol(void* library, const char* name, std::string& error) {
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr) error = ::dlerror();
    return symbol;
}

}  // namespace vorlan::platform
