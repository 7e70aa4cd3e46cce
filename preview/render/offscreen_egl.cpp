/*
 * Draws a scene through an EGL context that has no window or surface, and chooses the backend from
 * the environment. EglContext makes its context current on construction and undoes it on
 * destruction; the renderer works between the two, resolving its functions through EGL.
 */
#include "preview/render/offscreen_system.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/error.h"
#include "preview/render/renderer.h"

namespace vorlan::preview {

namespace {

// A surfaceless EGL display with a current OpenGL 3.3 core context, undone
// and released on destruction.
class EglContext {
public:
    EglContext() {
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // No display is set yet, so the release inside fail returns at once.
        if (!getPlatformDisplay) fail("eglGetPlatformDisplayEXT is missing");
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor))
            fail("no surfaceless EGL display");
        // Recorded so that release terminates only a display that was really initialised.
        m_initialized = true;
        // EGL starts out bound to OpenGL ES, so desktop OpenGL must be chosen before the context
        // is created.
        if (!eglBindAPI(EGL_OPENGL_API)) fail("EGL offers no desktop OpenGL");
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        // Surfaceless: no config and no surface; the renderer draws into its own framebuffer.
        m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (m_context == EGL_NO_CONTEXT) fail("eglCreateContext failed");
        if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) fail("eglMakeCurrent failed");
    }
    ~EglContext() { release(); }
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

private:
    // Called from the constructor, whose exception keeps the destructor from running, so it has to
    // release by itself. The error code is read first because the EGL calls in release would
    // overwrite it.
    [[noreturn]] void fail(const std::string& reason) {
        const EGLint code = eglGetError();
        release();
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", unsigned(code));
        throw vorlan::Error("Cannot create an OpenGL 3.3 core context through EGL: " + reason + " (EGL error " + hex + ").");
    }
    // Works from any stage of construction: the context is unbound, then destroyed, and the
    // display is terminated last. Clearing m_display makes a second call do nothing.
    void release() {
        if (m_display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
        if (m_initialized) eglTerminate(m_display);
        m_context = EGL_NO_CONTEXT;
        m_display = EGL_NO_DISPLAY;
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    bool m_initialized = false;
};

}  // namespace

QImage renderWithSystemContext(const Scene& scene, int width, int height, PictureFormat format) {
    // Declared before the renderer so that it outlives it and stays current through both release
    // calls below.
    EglContext context;
    SceneRenderer renderer([](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); });
    QImage image;
    try {
        image = renderer.renderImage(scene, width, height, format);
    } catch (...) {
        renderer.release();
        throw;
    }
    renderer.release();
    return image;
}

OffscreenBackend preferredOffscreenBackend() {
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as no display and selects EGL.
    return display && *display ? OffscreenBackend::Qt : OffscreenBackend::Egl;
}

}  // namespace vorlan::preview
