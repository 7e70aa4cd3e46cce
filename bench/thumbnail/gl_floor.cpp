// The least any thumbnailer that draws through the system's OpenGL can cost:
// a headless EGL context, one shader program, one triangle over a 256 x 256
// framebuffer, read back. thumbnail_bench.py times it beside vorlan-cli and
// f3d, so the ratios show how much of a thumbnail is the driver's own start.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <utility>
#include <vector>

namespace {

// Looks up an entry point by name at run time. The caller names the function type, and nothing
// checks that it fits the name.
template <typename F>
F proc(const char* name) {
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

}  // namespace

// Sets up a context, a framebuffer and a program, draws once and reads the picture back. The exit
// code is 0 if the middle pixel was drawn, and 1 if that pixel or one of the checked EGL steps
// failed.
int main() {
    auto platformDisplay = proc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (platformDisplay == nullptr) return 1;
    // The surfaceless platform needs no window system. A display that could not be had makes
    // eglInitialize fail on the next line.
    EGLDisplay display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // The API must be bound before the context is created, because EGL's default is OpenGL ES.
    if (!eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API)) return 1;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    // Without a surface the context has no default framebuffer to draw into, hence the framebuffer
    // object with a renderbuffer below.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return 1;

    const int size = 256;
    GLuint framebuffer = 0, colour = 0, vertexArray = 0;
    proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &framebuffer);
    proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, framebuffer);
    proc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers")(1, &colour);
    proc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer")(GL_RENDERBUFFER, colour);
    proc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage")(GL_RENDERBUFFER, GL_RGBA8, size, size);
    proc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                       GL_RENDERBUFFER, colour);

    // The corners come from gl_VertexID, so no vertex buffer is needed. The triangle reaches out
    // to 3 on both axes; its long edge passes through (1, 1), so it covers the whole view.
    const char* vertexText =
        "#version 330 core\n"
        "void main() { vec2 p[3] = vec2[](vec2(-1, -1), vec2(3, -1), vec2(-1, 3)); gl_Position = vec4(p[gl_VertexID], 0, 1); }";
    const char* fragmentText =
        "#version 330 core\nout vec4 colour;\nvoid main() { colour = vec4(gl_FragCoord.xy / 256.0, 0.5, 1); }";
    auto createShader = proc<PFNGLCREATESHADERPROC>("glCreateShader");
    auto shaderSource = proc<PFNGLSHADERSOURCEPROC>("glShaderSource");
    auto compileShader = proc<PFNGLCOMPILESHADERPROC>("glCompileShader");
    auto attachShader = proc<PFNGLATTACHSHADERPROC>("glAttachShader");
    const GLuint program = proc<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
    for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vertexText}, std::pair{GL_FRAGMENT_SHADER, fragmentText}}) {
        const GLuint shader = createShader(kind);
        // A null length array tells OpenGL that the text ends at its zero byte.
        shaderSource(shader, 1, &text, nullptr);
        compileShader(shader);
        attachShader(program, shader);
    }
    proc<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
    proc<PFNGLUSEPROGRAMPROC>("glUseProgram")(program);
    // The core profile refuses to draw without a bound vertex array, even though this one stays
    // empty.
    proc<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays")(1, &vertexArray);
    proc<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray")(vertexArray);

    // The viewport starts out empty when a context is made current without a surface, so it has to
    // be set.
    glViewport(0, 0, size, size);
    // Clears to the default black, on which the check at the end relies.
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size * size * 4));
    // Reading back makes the program wait until the drawing is done, so its cost is in the
    // measured time. The check then looks at the red byte of pixel (128, 128), at offset 131,584;
    // the gradient makes it about 128 there.
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // A picture that is still black means nothing was drawn: the time would be no floor.
    return pixels[(size * 128 + 128) * 4] == 0 ? 1 : 0;
}
