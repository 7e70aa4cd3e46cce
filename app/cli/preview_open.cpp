#if VORLAN_WITH_PREVIEW

#include "app/cli/preview_open.h"

#include <malloc.h>
#include <sys/stat.h>

#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>

#include "convert/error.h"
#include "convert/line_list.h"
#include "convert/stream.h"
#include "preview/core/obj_document.h"

namespace vorlan::cli {

namespace {

using preview::TGLScene;

// Starts faulting in the memory that the file's text will need in the preview
// stream, on another core while this one reads and cuts the file: first
// touches of fresh memory are the slowest part of rendering a large model.
// The room is a guess (the text as long as the file, plus an eighth for CR
// bytes); a text that needs more simply grows the stream.
std::jthread prefaultPreviewStream(const std::string& file, TMemoryStream& PreviewStream) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size < (std::size_t(16) << 20)) return {};
    return std::jthread([&PreviewStream, size] {
        try {
            PreviewStream.Reserve(size + size / 8, size);
        } catch (const std::exception&) {
            // Only a head start: the write reserves again and reports the failure.
        }
    });
}

}  // namespace

std::unique_ptr<QCoreApplication> openInPreview(const std::string& file, std::optional<int> mode,
                                                preview::OffscreenBackend backend, TGLScene& scene) {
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
    std::jthread prefault = prefaultPreviewStream(file, document.previewStream());

    static int argc = 1;
    static char name[] = "vorlan-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (backend == preview::OffscreenBackend::Qt)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);

    document.open(file, [&prefault] {
        if (prefault.joinable()) prefault.join();
    });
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

#endif  // VORLAN_WITH_PREVIEW
