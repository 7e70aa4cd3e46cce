// Code loaded at run time: the running program's own file, and libraries
// (shared objects, DLLs) loaded by name and searched for an entry point.
#pragma once

#include <string>

namespace vorlan::platform {

// The full path of the running program's file (UTF-8); empty when unknown.
std::string ownProgramPath();

// Loads the library at `path`, its symbols private to the caller; nullptr with
// the system's words in `error`. The library stays loaded for the whole run.
void* loadLibrary(const std::string& path, std::string& error);
// The address of `name` in a loaded library; nullptr with `error`.
void* findSymbol(void* library, const char* name, std::string& error);

}  // namespace vorlan::platform
