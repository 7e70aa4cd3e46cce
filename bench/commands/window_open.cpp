// The window's open of a model as a user meets it: the program's own start-up
// (heap settings, surface format, main window, About box) with FILE as its
// argument, ended at the first frame that shows the model. Prints the seconds
// from the start of main to that frame; run_commands.py measures the whole
// process and its peak memory. Needs an X display (xvfb-run).
//   bench_window_open FILE

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "app/main_window.h"
#include "preview/render/renderer.h"
#include "preview/widget/scene_viewer.h"

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window_open FILE\n");
        return 2;
    }
    // The program's own start, watched from its first frame with the model.
    return vorlan::app::runWindow(argc, argv, [start](vorlan::app::MainWindow& window) {
        auto* viewer = window.findChild<vorlan::preview::SceneViewer*>(QStringLiteral("viewer"));
        QObject::connect(viewer, &QOpenGLWidget::frameSwapped, [start, viewer] {
            // The drawn triangles: asking the scene for its mesh would read the
            // model again once the drawing has taken it.
            const auto* renderer = viewer->renderer();
            if (renderer == nullptr || renderer->triangleCount() == 0) return;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("first frame with the model: %.3f s\n", seconds);
            std::fflush(stdout);
            // Tearing a large model down is no part of the open.
            std::_Exit(0);
        });
    });
}
