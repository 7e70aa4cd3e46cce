#include "preview/render/gl_api.h"

#include <cstdlib>

#include "convert/error.h"

namespace vorlan::preview {

namespace {

// `version` is GL_VERSION's text: "major.minor[.release] [vendor text]".
bool atLeast33(const char* version) {
    char* end = nullptr;
    const long major = std::strtol(version, &end, 10);
    if (end == version || *end != '.') return false;
    const long minor = std::strtol(end + 1, nullptr, 10);
    return major > 3 || (major == 3 && minor >= 3);
}

}  // namespace

void GlApi::load(const std::function<void*(const char*)>& resolve) {
#define VORLAN_GL_LOAD(type, name)                                                        \
    name = reinterpret_cast<type>(resolve("gl" #name));                                   \
    if (!name) throw vorlan::Error("The OpenGL context does not offer gl" #name ".");
    VORLAN_GL_FUNCTIONS(VORLAN_GL_LOAD)
#undef VORLAN_GL_LOAD

    // A driver may hand out an older context than the one asked for, and still
    // resolve every name above; only the version says whether they work.
    const auto* version = reinterpret_cast<const char*>(GetString(GL_VERSION));
    if (!version) throw vorlan::Error("The preview needs OpenGL 3.3; the OpenGL context reports no version.");
    if (!atLeast33(version))
        throw vorlan::Error(std::string("The preview needs OpenGL 3.3; the OpenGL context offers ") + version + ".");
}

}  // namespace vorlan::preview
