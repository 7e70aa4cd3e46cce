#include "preview/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "convert/error.h"
#include "model/draw.h"
#include "preview/render/private/gl_api.h"
#include "preview/render/private/lighting.h"
#include "preview/render/private/mipmaps.h"
#include "preview/render/private/shader_program.h"
#include "preview/document/transform.h"

namespace vorlan::preview {

namespace {

constexpr int kAxisPattern = 0xCCCC;
constexpr int kAxisFactor = 1;

struct HalfAxis {
    Vector3 direction;
    Color4 color;
};
constexpr HalfAxis kHalfAxes[6] = {
    {{1, 0, 0}, {1, 0, 0, 1}},   {{-1, 0, 0}, {0.5f, 0, 0, 1}}, {{0, 1, 0}, {0, 1, 0, 1}},
    {{0, -1, 0}, {0, 0.5f, 0, 1}}, {{0, 0, 1}, {0, 0, 1, 1}},   {{0, 0, -1}, {0, 0, 0.5f, 1}},
};

std::array<float, 9> upperLeft3x3(const Mat4& m) {
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
}

Mat4 objectFrame(const Scene& scene, bool withFreeForm) {
    const auto& cube = scene.axes;
    Mat4 frame = objectFrameMatrix(cube.position, cube.direction, cube.up);
    if (withFreeForm) {
        const auto& form = scene.mesh;
        frame = multiply(frame, objectFrameMatrix(form.position, form.direction, form.up));
    }
    return frame;
}

}  // namespace

// At most MeshUpload::kBatchTriangles triangles. Their indices are 16-bit
// above a base vertex where all their vertices lie within 65,536 of the
// lowest (neighbouring triangles of a model mostly share nearby vertices),
// else 32-bit. A batch may draw from vertex buffers of its own that hold only
// its vertices, from its lowest on (then its indices count from there).
struct IndexBatch {
    unsigned buffer = 0;
    int count = 0;
    GLenum type = GL_UNSIGNED_INT;
    int baseVertex = 0;
    std::uint32_t low = 0, high = 0;  // its lowest and highest vertex
    unsigned attributes[3] = {0, 0, 0};  // its own vertex buffers, or none: the mesh's
};

namespace {

// Position, normal, texture coordinate: 3, 3 and 2 floats, each from its own buffer.
constexpr GLint kAttributeSizes[3] = {3, 3, 2};

// Points the bound vertex array's three attributes at `buffers`.
void pointAttributes(const GlApi& gl, const unsigned (&buffers)[3]) {
    for (GLuint i = 0; i < 3; ++i) {
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[i]);
        gl.VertexAttribPointer(i, kAttributeSizes[i], GL_FLOAT, GL_FALSE, 0, nullptr);
    }
}

// Draws the batches of the bound vertex array as triangles, with at most two
// in flight. A software rasteriser keeps every triangle of a draw (about 170
// bytes each) until it has rasterised it, so one draw of a million triangles
// held more memory than the model itself; a graphics card overlaps the
// batches as it would a single draw.
void drawTriangles(const GlApi& gl, const std::vector<IndexBatch>& batches) {
    GLsync previous = nullptr;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        const IndexBatch& batch = batches[b];
        const bool own = batch.attributes[0] != 0;
        if (own) pointAttributes(gl, batch.attributes);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.buffer);
        gl.DrawElementsBaseVertex(GL_TRIANGLES, batch.count, batch.type, nullptr, own ? 0 : batch.baseVertex);
        if (b + 1 == batches.size()) break;
        GLsync issued = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (previous) {
            // A lost context fails the wait; the draw then goes on unbounded.
            GLenum status;
            do status = gl.ClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
            while (status == GL_TIMEOUT_EXPIRED);
            gl.DeleteSync(previous);
        }
        previous = issued;
    }
    if (previous) gl.DeleteSync(previous);
}

// Hands a drawing to the bound vertex array's buffers, timing the hand-over:
// the triangles in batches of kBatchTriangles, each in an index buffer of its
// own, so that no more than one batch is ever held beside the GPU's copy.
// A software OpenGL clears a buffer's whole memory when it is made, so a
// vertex list copied into one buffer is held twice for a moment; where the
// batches allow (inOwnBuffers), each batch's vertices go into buffers of its
// own instead, and each piece of the list is let go once copied.
class MeshUpload final : public model::DrawingSink {
public:
    static constexpr std::size_t kBatchTriangles = 65536;

    MeshUpload(const GlApi& api, std::vector<IndexBatch>& batches,
               const unsigned (&attributes)[3])
        : m_gl(api), m_batches(batches), m_attributes(attributes) {
        m_pending.reserve(3 * kBatchTriangles);
    }

    void triangles(const std::uint32_t* indices, std::size_t count) override {
        const auto start = std::chrono::steady_clock::now();
        while (count != 0) {
            const std::size_t taken = std::min(count, 3 * kBatchTriangles - m_pending.size());
            m_pending.insert(m_pending.end(), indices, indices + taken);
            indices += taken;
            count -= taken;
            if (m_pending.size() == 3 * kBatchTriangles) flush();
        }
        m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void positions(const model::Vector3f* positions, std::size_t count, const LetGo& letGo) override {
        flush();
        m_ownBuffers = inOwnBuffers(count);
        attribute(0, positions, sizeof(model::Vector3f), count, letGo);
        m_vertexCount = count;
    }
    void normals(const model::Vector3f* normals, std::size_t count, const LetGo& letGo) override {
        attribute(1, normals, sizeof(model::Vector3f), count, letGo);
    }
    void texCoords(const model::TexPoint* texCoords, std::size_t count, const LetGo& letGo) override {
        attribute(2, texCoords, sizeof(model::TexPoint), count, letGo);
    }

    std::size_t indexCount() const { return m_indexCount; }
    std::size_t vertexCount() const { return m_vertexCount; }
    double seconds() const { return m_seconds; }

private:
    // Whether every batch can draw from buffers of its own: its indices are
    // 16-bit, the batches run through the vertices in order (so a piece of
    // a list, once copied, is not read again) and overlap little (so little
    // is copied twice).
    bool inOwnBuffers(std::size_t vertexCount) const {
        if (m_batches.empty()) return false;
        std::size_t copied = 0;
        for (std::size_t b = 0; b < m_batches.size(); ++b) {
            const IndexBatch& batch = m_batches[b];
            if (batch.type != GL_UNSIGNED_SHORT) return false;
            if (b > 0 && (batch.low < m_batches[b - 1].low || batch.high < m_batches[b - 1].high)) return false;
            copied += batch.high - batch.low + 1;
        }
        return copied <= vertexCount + vertexCount / 8;
    }

    void attribute(int which, const void* data, std::size_t size, std::size_t count, const LetGo& letGo) {
        const auto start = std::chrono::steady_clock::now();
        if (!m_ownBuffers) {
            m_gl.BindBuffer(GL_ARRAY_BUFFER, m_attributes[which]);
            m_gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * size), data, GL_STATIC_DRAW);
        } else {
            const auto* bytes = static_cast<const unsigned char*>(data);
            for (std::size_t b = 0; b < m_batches.size(); ++b) {
                IndexBatch& batch = m_batches[b];
                m_gl.GenBuffers(1, &batch.attributes[which]);
                m_gl.BindBuffer(GL_ARRAY_BUFFER, batch.attributes[which]);
                m_gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr((batch.high - batch.low + 1) * size), bytes + batch.low * size,
                                GL_STATIC_DRAW);
                letGo(b + 1 < m_batches.size() ? m_batches[b + 1].low : count);
            }
        }
        m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The pending triangles become one batch.
    void flush() {
        if (m_pending.empty()) return;
        const auto [low, high] = std::minmax_element(m_pending.begin(), m_pending.end());
        IndexBatch batch;
        batch.count = int(m_pending.size());
        batch.low = *low;
        batch.high = *high;
        const void* data = m_pending.data();
        std::size_t bytes = m_pending.size() * sizeof(std::uint32_t);
        if (*high - *low <= 0xFFFF) {
            m_short.resize(m_pending.size());
            for (std::size_t k = 0; k < m_pending.size(); ++k) m_short[k] = std::uint16_t(m_pending[k] - *low);
            batch.type = GL_UNSIGNED_SHORT;
            batch.baseVertex = int(*low);
            data = m_short.data();
            bytes = m_short.size() * sizeof(std::uint16_t);
        } else {
            batch.type = GL_UNSIGNED_INT;
        }
        m_gl.GenBuffers(1, &batch.buffer);
        // Bound to the mesh's vertex array, which every batch's draw rebinds.
        m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.buffer);
        m_gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
        m_batches.push_back(batch);
        m_indexCount += m_pending.size();
        m_pending.clear();
    }

    const GlApi& m_gl;
    std::vector<IndexBatch>& m_batches;
    const unsigned (&m_attributes)[3];
    std::vector<std::uint32_t> m_pending;
    std::vector<std::uint16_t> m_short;
    std::size_t m_indexCount = 0, m_vertexCount = 0;
    bool m_ownBuffers = false;
    double m_seconds = 0;
};

}  // namespace

SceneRenderer::SceneRenderer(const ProcResolver& resolve) : m_gl(std::make_unique<GlApi>()) {
    m_gl->load(resolve);
    const GlApi& gl = *m_gl;
    try {
        m_meshProgram = linkProgram(gl, kMeshShader);
        m_axisProgram = linkProgram(gl, kAxisShader);
    } catch (...) {
        release();
        throw;
    }

    gl.GenVertexArrays(1, &m_meshVao);
    gl.GenBuffers(3, m_meshAttributes);
    gl.BindVertexArray(m_meshVao);
    pointAttributes(gl, m_meshAttributes);
    for (GLuint i = 0; i < 3; ++i) gl.EnableVertexAttribArray(i);

    gl.GenVertexArrays(1, &m_axisVao);
    gl.GenBuffers(1, &m_axisVertices);
    gl.BindVertexArray(m_axisVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_axisVertices);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    gl.EnableVertexAttribArray(0);
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);

    gl.GenTextures(1, &m_texture);
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::release() {
    if (!m_gl) return;
    const GlApi& gl = *m_gl;
    if (m_meshProgram) gl.DeleteProgram(m_meshProgram);
    if (m_axisProgram) gl.DeleteProgram(m_axisProgram);
    if (m_meshVao) gl.DeleteVertexArrays(1, &m_meshVao);
    if (m_axisVao) gl.DeleteVertexArrays(1, &m_axisVao);
    deleteBatches();
    for (GLuint& buffer : m_meshAttributes) {
        if (buffer) gl.DeleteBuffers(1, &buffer);
        buffer = 0;
    }
    if (m_axisVertices) gl.DeleteBuffers(1, &m_axisVertices);
    if (m_texture) gl.DeleteTextures(1, &m_texture);
    m_meshProgram = m_axisProgram = m_meshVao = m_axisVao = 0;
    m_axisVertices = m_texture = 0;
    m_meshBuilt = m_textureSeen = m_textured = false;
    m_axisLength = -1;
}

void SceneRenderer::deleteBatches() {
    for (const IndexBatch& batch : m_batches) {
        m_gl->DeleteBuffers(1, &batch.buffer);
        for (const unsigned buffer : batch.attributes)
            if (buffer) m_gl->DeleteBuffers(1, &buffer);
    }
    m_batches.clear();
    m_indexCount = 0;
}

void SceneRenderer::dropDrawing() {
    const GlApi& gl = *m_gl;
    deleteBatches();
    for (const GLuint buffer : m_meshAttributes) {
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.BufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
    }
    // The bound vertex array may point at a batch's own buffers.
    pointAttributes(gl, m_meshAttributes);
    m_vertexCount = 0;
}

void SceneRenderer::syncMesh(const Scene& scene) {
    const auto& form = scene.mesh;
    if (m_meshBuilt && form.structureRevision() == m_structureRevision) return;
    m_meshBuilt = true;
    m_structureRevision = form.structureRevision();
    m_drawError.clear();

    const auto start = std::chrono::steady_clock::now();
    const GlApi& gl = *m_gl;
    gl.BindVertexArray(m_meshVao);
    // The old drawing goes before the new one is made.
    dropDrawing();
    MeshUpload upload(gl, m_batches, m_meshAttributes);
    try {
        // Taken apart as it is drawn when the document can give it again: the
        // mesh and its drawing are never both held whole.
        if (model::MeshObjectList* taken = form.meshObjectsToConsume())
            model::consumeIntoDrawing(*taken, upload);
        else
            model::buildDrawing(form.meshObjects(), upload);
        m_indexCount = upload.indexCount();
        m_vertexCount = upload.vertexCount();
    } catch (const std::exception& e) {
        // A mesh that cannot be drawn shows nothing, as an interrupted draw
        // would; the error waits for the caller to report it.
        m_drawError = e.what();
        dropDrawing();
    }
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    m_lastUploadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_lastGeometrySeconds = m_lastUploadSeconds - upload.seconds();
}

void SceneRenderer::syncTexture(const Scene& scene) {
    const auto& form = scene.mesh;
    if (!form.hasTextureImage()) {
        m_textured = false;
        return;
    }
    if (m_textureSeen && form.textureRevision() == m_textureRevision) return;
    m_textureSeen = true;
    m_textureRevision = form.textureRevision();

    const TextureImage& image = form.getTextureImage();
    const std::size_t expected = std::size_t(std::max(image.width, 0)) * std::size_t(std::max(image.height, 0)) * 4;
    m_textured = image.width > 0 && image.height > 0 && image.pixels.size() >= expected;
    if (!m_textured) return;

    const GlApi& gl = *m_gl;
    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxSize = std::max(maxSize, 1);
    const int width = std::min(image.width, maxSize);
    const int height = std::min(image.height, maxSize);
    QImage scaled;
    const std::uint8_t* pixels = image.pixels.data();
    if (width != image.width || height != image.height) {
        // Rows stay bottom-up: the scaling does not care which way they run.
        const QImage source(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
        scaled = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGBA8888);
        if (scaled.isNull() || scaled.bytesPerLine() != width * 4) {
            m_textured = false;
            return;
        }
        pixels = scaled.constBits();
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, m_texture);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (isPowerOfTwo(width) && isPowerOfTwo(height)) {
        std::vector<std::uint8_t> level;
        for (int w = width, h = height, n = 1; w > 1 || h > 1; ++n) {
            level = halveRgba(n == 1 ? pixels : level.data(), w, h);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            gl.TexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        }
    } else {
        gl.GenerateMipmap(GL_TEXTURE_2D);
    }
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    m_textureWidth = width;
    m_textureHeight = height;
}

void SceneRenderer::render(const Scene& scene, int width, int height, unsigned framebuffer) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const GlApi& gl = *m_gl;
    syncMesh(scene);
    syncTexture(scene);

    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.Viewport(0, 0, width, height);
    const Color4 background = scene.settings.backgroundColor;
    gl.ClearColor(background.r, background.g, background.b, background.a);
    gl.ClearDepth(1.0);
    gl.DepthMask(GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    gl.FrontFace(GL_CCW);

    const auto& camera = scene.camera;
    const Mat4 view = lookAtMatrix(camera.position, scene.targetPosition(), camera.up);
    const Mat4 projection = frustumMatrix(computeFrustum(camera.focalLength(), width, height, camera.depthOfView));

    // The dummy cube draws its axes before its child, the mesh.
    if (scene.axes.showAxes) drawAxes(scene, view.data(), projection.data(), width, height);
    drawMesh(scene, view.data(), projection.data());

    gl.BindVertexArray(0);
    gl.UseProgram(0);
}

void SceneRenderer::drawMesh(const Scene& scene, const float* viewData, const float* projection) {
    if (m_indexCount == 0) return;
    const GlApi& gl = *m_gl;
    Mat4 view;
    std::copy(viewData, viewData + 16, view.begin());
    const Mat4 modelView = multiply(view, objectFrame(scene, true));
    // The frames are rotations, so the normal matrix is the model-view's own.
    const auto normalMatrix = upperLeft3x3(modelView);

    const HeadlightTerms terms = headlightTermsOf(scene);

    const GLuint p = m_meshProgram;
    gl.UseProgram(p);
    gl.UniformMatrix4fv(gl.GetUniformLocation(p, "uModelView"), 1, GL_FALSE, modelView.data());
    gl.UniformMatrix4fv(gl.GetUniformLocation(p, "uProjection"), 1, GL_FALSE, projection);
    gl.UniformMatrix3fv(gl.GetUniformLocation(p, "uNormalMatrix"), 1, GL_FALSE, normalMatrix.data());
    const auto uniformColor = [&](const char* name, Color4 c) {
        gl.Uniform4f(gl.GetUniformLocation(p, name), c.r, c.g, c.b, c.a);
    };
    uniformColor("uSceneColor", terms.sceneColor);
    uniformColor("uAmbientProduct", terms.ambient);
    uniformColor("uDiffuseProduct", terms.diffuse);
    uniformColor("uSpecularProduct", terms.specular);
    gl.Uniform1f(gl.GetUniformLocation(p, "uShininess"), terms.shininess);
    // The headlight sits at the camera's own origin: the eye-space origin.
    gl.Uniform4f(gl.GetUniformLocation(p, "uLightPosition"), 0, 0, 0, 1);
    gl.Uniform3f(gl.GetUniformLocation(p, "uAttenuation"), terms.constAttenuation, terms.linearAttenuation,
                 terms.quadraticAttenuation);
    gl.Uniform1f(gl.GetUniformLocation(p, "uAlpha"), terms.alpha);
    gl.Uniform1i(gl.GetUniformLocation(p, "uTexture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(p, "uTextured"), m_textured ? 1 : 0);

    gl.Disable(GL_BLEND);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, m_textured ? m_texture : 0);
    gl.BindVertexArray(m_meshVao);
    drawTriangles(gl, m_batches);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

void SceneRenderer::drawAxes(const Scene& scene, const float* viewData, const float* projection, int width,
                             int height) {
    const GlApi& gl = *m_gl;
    const float length = scene.camera.depthOfView;
    if (length != m_axisLength) {
        float vertices[6 * 2 * 3] = {};
        for (int i = 0; i < 6; ++i) {
            const Vector3 d = kHalfAxes[i].direction;
            float* end = vertices + i * 6 + 3;
            end[0] = d.x * length;
            end[1] = d.y * length;
            end[2] = d.z * length;
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, m_axisVertices);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        m_axisLength = length;
    }

    Mat4 view, proj;
    std::copy(viewData, viewData + 16, view.begin());
    std::copy(projection, projection + 16, proj.begin());
    const Mat4 mvp = multiply(proj, multiply(view, objectFrame(scene, false)));
    const WindowPoint start = projectToWindow(mvp, {0, 0, 0}, width, height);

    const GLuint p = m_axisProgram;
    gl.UseProgram(p);
    gl.UniformMatrix4fv(gl.GetUniformLocation(p, "uModelViewProjection"), 1, GL_FALSE, mvp.data());
    gl.Uniform2f(gl.GetUniformLocation(p, "uStart"), float(start.x), float(start.y));
    gl.Uniform1i(gl.GetUniformLocation(p, "uPattern"), kAxisPattern);
    gl.Uniform1i(gl.GetUniformLocation(p, "uFactor"), kAxisFactor);
    const GLint colorLocation = gl.GetUniformLocation(p, "uColor");
    const GLint majorLocation = gl.GetUniformLocation(p, "uMajorAxis");

    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.LineWidth(1);
    gl.BindVertexArray(m_axisVao);
    for (int i = 0; i < 6; ++i) {
        // A line keeps its direction on screen; a point a little way along the
        // axis gives it without projecting the far end, which may lie behind
        // the camera.
        const Vector3 d = kHalfAxes[i].direction;
        const WindowPoint ahead = projectToWindow(mvp, {d.x * 0.01f, d.y * 0.01f, d.z * 0.01f}, width, height);
        const int major = std::abs(ahead.x - start.x) >= std::abs(ahead.y - start.y) ? 0 : 1;
        const Color4 c = kHalfAxes[i].color;
        gl.Uniform4f(colorLocation, c.r, c.g, c.b, c.a);
        gl.Uniform1i(majorLocation, major);
        gl.DrawArrays(GL_LINES, i * 2, 2);
    }
    gl.Disable(GL_BLEND);
}

QImage SceneRenderer::renderImage(const Scene& scene, int width, int height, PictureFormat format) {
    const GlApi& gl = *m_gl;
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    const int maxWidth = std::min(maxRenderbuffer, maxViewport[0]);
    const int maxHeight = std::min(maxRenderbuffer, maxViewport[1]);
    if (width < 1 || height < 1 || width > maxWidth || height > maxHeight)
        throw vorlan::renderSizeError(width, height, maxWidth, maxHeight);

    GLuint framebuffer = 0, renderbuffers[2] = {0, 0};
    gl.GenFramebuffers(1, &framebuffer);
    gl.GenRenderbuffers(2, renderbuffers);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    const auto release = [&] {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer);
        gl.DeleteRenderbuffers(2, renderbuffers);
    };
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        release();
        throw vorlan::framebufferError(width, height);
    }

    const bool withAlpha = format == PictureFormat::PremultipliedRgba;
    QImage rgba(width, height, withAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        release();
        throw std::bad_alloc();
    }
    render(scene, width, height, framebuffer);
    if (std::string error = takeDrawError(); !error.empty()) {
        release();
        throw vorlan::Error(error);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // OpenGL's rows run bottom-up; the picture's top-down.
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    release();
    for (int row = 0; row < height; ++row)
        std::memcpy(rgba.scanLine(height - 1 - row), pixels.data() + std::size_t(row) * std::size_t(width) * 4,
                    std::size_t(width) * 4);
    return withAlpha ? rgba : rgba.convertToFormat(QImage::Format_RGB888);
}

}  // namespace vorlan::preview
