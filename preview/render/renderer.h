// SceneRenderer: draws the preview scene with OpenGL 3.3 core (vertex buffers
// and the programs of shader_program.h, which reproduce the fixed-function
// lighting, the decal texture rule and the stippled axes) and reads pictures
// back. The widget and the offscreen path both use it, so they share shaders,
// state and pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "preview/document/scene.h"

namespace vorlan::preview {

struct GlApi;
// One draw of the mesh's triangles, with its indices in a buffer of its own (renderer.cpp).
struct IndexBatch;

// The picture SceneRenderer::renderImage reads back: RGB888, or RGBA with the
// drawing's alpha, premultiplied by it (which holds for a drawing whose
// background colour is transparent black, the mesh being opaque).
enum class PictureFormat { Rgb, PremultipliedRgba };

class SceneRenderer {
public:
    // Returns the address of an OpenGL function of the current context.
    using ProcResolver = std::function<void*(const char*)>;

    // With the context current: loads the functions, compiles and links the
    // shaders and creates the buffers. Throws vorlan::Error naming a missing
    // function or a context version below 3.3, or with the compile or link log
    // of a shader.
    explicit SceneRenderer(const ProcResolver& resolve);
    // Touches no OpenGL: call release() first, while the context is current.
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Deletes every OpenGL object; the context must be current.
    void release();

    // Draws the scene into `framebuffer` (0 for the default one) over a
    // viewport of width x height pixels. The mesh is rebuilt on the GPU only
    // when its structure revision changed, the texture uploaded only when its
    // revision changed.
    void render(const Scene& scene, int width, int height, unsigned framebuffer);

    // Draws the scene into a framebuffer of its own and reads it back (rows
    // top-down). Throws vorlan::Error when the size exceeds what the driver
    // can render, or with the error of a mesh that cannot be drawn.
    QImage renderImage(const Scene& scene, int width, int height, PictureFormat format = PictureFormat::Rgb);

    // The error of a mesh rebuild that failed, handed out once (empty when
    // there is none left to report). The mesh then draws nothing until its
    // structure changes again.
    std::string takeDrawError() { return std::exchange(m_drawError, {}); }
    // Seconds the last mesh rebuild took (drawing data built and uploaded).
    double lastUploadSeconds() const { return m_lastUploadSeconds; }
    // The part of it that the model's drawing function took.
    double lastGeometrySeconds() const { return m_lastGeometrySeconds; }
    std::size_t triangleCount() const { return m_indexCount / 3; }
    std::size_t vertexCount() const { return m_vertexCount; }
    // The side the last texture was uploaded with (after any scaling down).
    int textureWidth() const { return m_textureWidth; }
    int textureHeight() const { return m_textureHeight; }

private:
    void syncMesh(const Scene& scene);
    void syncTexture(const Scene& scene);
    void drawMesh(const Scene& scene, const float* view, const float* projection);
    void drawAxes(const Scene& scene, const float* view, const float* projection, int width, int height);

    void deleteBatches();
    // Deletes the mesh's drawing and points the mesh's vertex array at its
    // own (then empty) vertex buffers; with the vertex array bound.
    void dropDrawing();

    std::unique_ptr<GlApi> m_gl;
    unsigned m_meshProgram = 0, m_axisProgram = 0;
    // One buffer a vertex attribute: the drawing hands them over one by one.
    unsigned m_meshVao = 0, m_meshAttributes[3] = {0, 0, 0};
    std::vector<IndexBatch> m_batches;
    unsigned m_axisVao = 0, m_axisVertices = 0;
    unsigned m_texture = 0;
    std::size_t m_indexCount = 0;
    bool m_meshBuilt = false;
    std::uint64_t m_structureRevision = 0;
    bool m_textureSeen = false;
    std::uint64_t m_textureRevision = 0;
    bool m_textured = false;
    int m_textureWidth = 0, m_textureHeight = 0;
    float m_axisLength = -1;
    std::string m_drawError;
    double m_lastUploadSeconds = 0;
    double m_lastGeometrySeconds = 0;
    std::size_t m_vertexCount = 0;
};

}  // namespace vorlan::preview
