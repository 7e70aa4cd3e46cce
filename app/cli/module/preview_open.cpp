#include "app/cli/module/preview_open.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>

#include "convert/error.h"
#include "convert/line_list.h"
#include "preview/core/obj_document.h"

namespace vorlan::cli {

std::unique_ptr<QCoreApplication> openInPreview(const std::string& file, std::optional<int> mode,
                                                preview::OffscreenBackend backend, preview::TGLScene& scene) {
    // A large model passes through several whole-text and whole-mesh buffers
    // one after another. Kept in the heap instead of fresh mappings, each one
    // reuses pages the previous one already touched; first touches of new
    // pages cost more than all the rest of the render here (measured: twice as
    // fast on a million-quad model, same peak memory).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    preview::ObjDocument document(scene.GLFreeForm1);
    document.locateReaderErrors = true;
    // Without a mode to choose, the source lines are not needed once the reader has their text.
    document.keepSourceLines = mode.has_value();

    static int argc = 1;
    static char name[] = "vorlan-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (backend == preview::OffscreenBackend::Qt)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);

    document.open(file);
    if (mode) {
        // chooseMode, with the source lines released before the reader runs.
        document.convert(*mode);
        document.sourceLines() = LineList();
        document.showOutput();
    }
    return application;
}

void writePng(const QImage& image, const std::string& path) {
    QImageWriter writer(QString::fromStdString(path), "png");
    if (!writer.write(image))
        throw fileCreateError(path, writer.errorString().toStdString());
}

}  // namespace vorlan::cli
