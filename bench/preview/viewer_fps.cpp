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
#include <malloc.h>
#include <string>

#include "convert/text.h"
#include "preview/core/obj_document.h"
#include "preview/core/renderer.h"
#include "preview/core/scene.h"
#include "preview/widget/scene_viewer.h"

int main(int argc, char** argv) {
    using namespace vorlan;
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_viewer_fps MODEL.obj [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    // The heap settings of the program's main, so the figures are the window's.
    if (!std::getenv("VIEWER_FPS_DEFAULT_HEAP")) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    preview::ConfigureDefaultSurfaceFormat();
    QApplication application(argc, argv);

    preview::TGLScene scene;
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
    const auto readStart = Clock::now();
    double sourceSeconds = 0, readerSeconds = 0;
    preview::ObjDocument document(scene.GLFreeForm1);
    try {
        auto start = Clock::now();
        document.load(ExpandFileName(argv[1]));
        sourceSeconds = since(start);
        start = Clock::now();
        document.showSource();
        readerSeconds = since(start);
        document.loadTexture();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double readSeconds = since(readStart);

    preview::TGLSceneViewer viewer(scene);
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
        scene.GLCamera1.OrbitCamera(0, -2);
    });
    clock.start();
    viewer.show();
    application.exec();

    const double orbitSeconds = double(clock.nsecsElapsed() - orbitStartNs) / 1e9;
    const auto* renderer = viewer.Renderer();
    std::printf("model: %zu triangles, %zu vertices on the GPU\n", renderer ? renderer->TriangleCount() : std::size_t(0),
                renderer ? renderer->VertexCount() : std::size_t(0));
    std::printf("read: %.3f s (source document %.3f, through the stream into the OBJ reader %.3f)\n", readSeconds,
                sourceSeconds, readerSeconds);
    std::printf("upload: %.3f s (of which the model's drawing function %.3f)\n",
                renderer ? renderer->LastUploadSeconds() : -1.0, renderer ? renderer->LastGeometrySeconds() : -1.0);
    std::printf("first frame after show: %.3f s\n", firstFrameSeconds);
    std::printf("orbit: %d frames in %.2f s = %.1f FPS at 378x355\n", frames, orbitSeconds,
                orbitSeconds > 0 ? frames / orbitSeconds : 0.0);
    return 0;
}
