/*
 * Draws a scene into an image without a window, picking between a Qt context made here and the
 * system's own. The Qt path makes a surface and a context, has a SceneRenderer draw once, and
 * tears everything down before returning.
 */
#include "preview/render/offscreen.h"

#include <memory>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "convert/error.h"
#include "preview/render/offscreen_system.h"
#include "preview/render/renderer.h"

namespace vorlan::preview {

namespace {

QImage renderWithQt(const Scene& scene, int width, int height, PictureFormat format) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw vorlan::Error("Cannot create an OpenGL context: no QGuiApplication.");
    // Declaration order matters: the renderer goes first on destruction, then the context, then
    // the surface it was current on.
    QOffscreenSurface surface;
    surface.setFormat(previewSurfaceFormat());
    surface.create();
    QOpenGLContext context;
    context.setFormat(previewSurfaceFormat());
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        throw vorlan::Error("Cannot create an OpenGL 3.3 core context through Qt.");
    SceneRenderer renderer([&context](const char* name) { return reinterpret_cast<void*>(context.getProcAddress(name)); });
    QImage image;
    try {
        image = renderer.renderImage(scene, width, height, format);
    } catch (...) {
        // The renderer must let go of its OpenGL objects while the context is still current, so
        // release comes before doneCurrent here and on the normal path.
        renderer.release();
        context.doneCurrent();
        throw;
    }
    renderer.release();
    context.doneCurrent();
    return image;
}

}  // namespace

// The surface and the context both take this format, which keeps the two compatible for
// makeCurrent.
QSurfaceFormat previewSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSamples(0);
    return format;
}

QImage renderSceneOffscreen(const Scene& scene, int width, int height, OffscreenBackend backend,
                            PictureFormat format) {
    // Any backend other than Qt goes to the system's context.
    return backend == OffscreenBackend::Qt ? renderWithQt(scene, width, height, format)
                                           : renderWithSystemContext(scene, width, height, format);
}

}  // namespace vorlan::preview
