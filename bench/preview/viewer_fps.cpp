// Frames per second of the viewer widget while the camera orbits, with the
// time to read the model and to upload its drawing, in a 378 x 355 viewer.
// Usage: bench_viewer_fps MODEL.obj [SECONDS]  (under an X display, e.g. xvfb-run);
// VIEWER_FPS_DEFAULT_HEAP=1 measures without the heap settings of the program.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "convert/block_memory.h"
#include "convert/text.h"
#include "preview/document/obj_document.h"
#include "preview/document/scene.h"
#include "preview/pictures/picture_decoders.h"
#include "preview/render/renderer.h"
#include "preview/widget/scene_viewer.h"

int main(int argc, char** argv) {
    using namespace vorlan;
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_viewer_fps MODEL.obj [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    // The heap settings of the program's main, so the figures are the window's.
    if (!std::getenv("VIEWER_FPS_DEFAULT_HEAP")) vorlan::keepFreedMemoryForReuse();
    preview::configureDefaultSurfaceFormat();
    QApplication application(argc, argv);

    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
    const auto readStart = Clock::now();
    double sourceSeconds = 0;
    preview::ObjDocument document(preview::pictureDecoders());
    preview::Scene& scene = document.scene();
    try {
        // The open calls back between reading the source document and the reader.
        document.open(expandFileName(argv[1]), [&] { sourceSeconds = since(readStart); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double readSeconds = since(readStart);

    preview::SceneViewer viewer(scene);
    viewer.resize(378, 355);
    QElapsedTimer clock;
    int frames = 0;
    double firstFrameSeconds = -1;
    qint64 orbitStartNs = 0;
    QObject::connect(&viewer, &QOpenGLWidget::frameSwapped, [&] {
        if (firstFrameSeconds < 0) {
            firstFrameSeconds = double(clock.nsecsElapsed()) / 1e9;
            orbitStartNs = clock.nsecsElapsed();
        } else {
            ++frames;
        }
        if (double(clock.nsecsElapsed() - orbitStartNs) / 1e9 >= seconds) {
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
            return;
        }
        // One drag step of two pixels to the right; the scene asks for the repaint.
        scene.camera.orbitCamera(0, -2);
    });
    clock.start();
    viewer.show();
    application.exec();

    const double orbitSeconds = double(clock.nsecsElapsed() - orbitStartNs) / 1e9;
    const auto* renderer = viewer.renderer();
    std::printf("model: %zu triangles, %zu vertices on the GPU\n", renderer ? renderer->triangleCount() : std::size_t(0),
                renderer ? renderer->vertexCount() : std::size_t(0));
    std::printf("read: %.3f s (source document %.3f, then the OBJ reader and the texture %.3f)\n", readSeconds,
                sourceSeconds, readSeconds - sourceSeconds);
    std::printf("upload: %.3f s (of which the model's drawing function %.3f)\n",
                renderer ? renderer->lastUploadSeconds() : -1.0, renderer ? renderer->lastGeometrySeconds() : -1.0);
    std::printf("first frame after show: %.3f s\n", firstFrameSeconds);
    std::printf("orbit: %d frames in %.2f s = %.1f FPS at 378x355\n", frames, orbitSeconds,
                orbitSeconds > 0 ? frames / orbitSeconds : 0.0);
    return 0;
}
