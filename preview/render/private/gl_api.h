// The OpenGL 3.3 core functions the renderer calls, loaded at run time through
// whatever the context offers (Qt's getProcAddress or eglGetProcAddress), so
// one renderer serves the widget, Qt's offscreen context and a bare EGL one.
// Private to preview/render: it pulls in the GL headers.
#pragma once

#include <GL/glcorearb.h>

#include <functional>
#include <string>

namespace vorlan::preview {

// One list of OpenGL entry points, each a function-pointer type from glcorearb.h paired with the
// function's name less its gl prefix, feeds whatever two-argument macro is passed as X. GlApi
// expands it into one pointer member per entry, so a call reads gl.BindBuffer(...) and a function
// needed in the renderer is added here, not in the struct. The pointers start null and load must
// run before the first call through them: SceneRenderer's constructor loads its table first, then
// hands it as a const reference to linkProgram, pointAttributes, drawTriangles and MeshUpload.
// Each entry but the last ends in a backslash, so a // comment inside the list would swallow the
// entries after it.
#define VORLAN_GL_FUNCTIONS(X)                                                                                      \
    X(PFNGLGETERRORPROC, GetError)                                                                                  \
    X(PFNGLGETSTRINGPROC, GetString)                                                                                \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                            \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                                  \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                              \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                                              \
    X(PFNGLCLEARPROC, Clear)                                                                                        \
    X(PFNGLENABLEPROC, Enable)                                                                                      \
    X(PFNGLDISABLEPROC, Disable)                                                                                    \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                                \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                                \
    X(PFNGLCULLFACEPROC, CullFace)                                                                                  \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                                \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                                \
    X(PFNGLLINEWIDTHPROC, LineWidth)                                                                                \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                            \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                              \
    X(PFNGLFINISHPROC, Finish)                                                                                      \
    X(PFNGLFENCESYNCPROC, FenceSync)                                                                                \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                                                                      \
    X(PFNGLDELETESYNCPROC, DeleteSync)                                                                              \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                                    \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                              \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                                    \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                              \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                        \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                              \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                              \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                                    \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                                                      \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                              \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                          \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                          \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                        \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                            \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                                  \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                          \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                        \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                          \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                            \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                                \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                        \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                              \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                              \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                                \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                                \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                                \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                                \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                                \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                                                  \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                                  \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                            \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                                      \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                            \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                        \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                              \
    X(PFNGLGETTEXIMAGEPROC, GetTexImage)                                                                            \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                        \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                                                      \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                                    \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                              \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                                    \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                                      \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                                    \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                                  \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                            \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                                  \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)

// A table of plain function pointers that owns no OpenGL objects; the names made through it are
// kept and deleted by the code that made them. SceneRenderer holds its table by unique_ptr and
// loads it before it creates any program, buffer or texture, so when load throws there is nothing
// in OpenGL to give back. MeshUpload keeps only a reference, so the table must outlive it.
// Pointers resolved for one context are not promised by every platform to work in another, so a
// table belongs with the context it was loaded for, which must be current whenever a member is
// called.
struct GlApi {
// Turns one list entry into one data member: X(PFNGLCLEARPROC, Clear) becomes PFNGLCLEARPROC Clear
// = nullptr; and is then called as gl.Clear(mask). The semicolon has to be in here because the
// list puts nothing between its entries. The null initialiser gives a table that has not been
// loaded a known state instead of stray addresses, but calling through a null pointer is still
// undefined, so it does not replace load.
#define VORLAN_GL_MEMBER(type, name) type name = nullptr;
    // The helper's name is passed without arguments; the preprocessor puts it in place of X and
    // then expands each entry in turn, declaring the members in the list's order. A name listed
    // twice would declare the same member twice and stop the build. The helper is undefined
    // straight afterwards so that it does not leak into the files that include this header, while
    // the list itself stays defined and can be expanded again with another macro, which keeps any
    // second use in step with these members.
    VORLAN_GL_FUNCTIONS(VORLAN_GL_MEMBER)
#undef VORLAN_GL_MEMBER

    // Resolves every function and checks the context's version; throws
    // vorlan::Error naming the first function the context does not offer, or
    // the version it has when that is below 3.3.
    void load(const std::function<void*(const char*)>& resolve);
};

}  // namespace vorlan::preview
