#if VORLAN_WITH_PREVIEW

#include "preview_open.h"

#include <malloc.h>
#include <sys/stat.h>

#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>

#include "convert/conversion.h"
#include "convert/error.h"
#include "convert/line_list.h"
#include "convert/source_document.h"
#include "convert/stream.h"
#include "convert/text.h"
#include "model/GLFileObj.h"
#include "model/mesh.h"
#include "preview/core/preview_document.h"
#include "preview/texture/texture_pipeline.h"

namespace vorlan::cli {

namespace {

using preview::TGLScene;

// ReloadPreview with the reader's errors as FILE:LINE: MESSAGE. The lines are
// released before the reader runs unless they are still needed, which keeps a
// large model's peak memory down.
void showInPreview(LineList& lines, bool keepLines, TMemoryStream& PreviewStream, TGLScene& scene,
                   const std::string& file) {
    WriteTextLines(lines, PreviewStream);
    if (!keepLines) lines = LineList();
    try {
        preview::ReloadPreview(PreviewStream, scene.GLFreeForm1);
    } catch (const model::EGLOBJFileError& e) {
        throw vorlan::Error(file + ":" + std::to_string(e.LineNumber()) + ": " + e.what());
    } catch (const model::EAssertionFailed& e) {
        throw vorlan::Error(file + ":" + std::to_string(scene.GLFreeForm1.LastReadLineNumber()) + ": " + e.what());
    }
}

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

// The texture steps of an open.
void loadTexture(const std::string& materialLibrary, TGLScene& scene) {
    preview::TColorPlane ColorPlane;
    preview::TAlphaPlane AlphaPlane;
    std::string texturePath;
    if (!materialLibrary.empty() && FileExists(materialLibrary)) texturePath = FindDiffuseMap(materialLibrary);
    if (!texturePath.empty() && FileExists(texturePath))
        preview::LoadTextureFile(texturePath, ColorPlane, AlphaPlane);
    else
        preview::ResetTexture(ColorPlane, AlphaPlane);
    preview::ApplyTexture(ColorPlane, AlphaPlane, scene.GLFreeForm1);
}

}  // namespace

std::unique_ptr<QCoreApplication> OpenInPreview(const std::string& file, std::optional<int> mode,
                                                preview::OffscreenBackend backend, TGLScene& scene) {
    // A large model passes through several whole-text and whole-mesh buffers
    // one after another. Kept in the heap instead of fresh mappings, each one
    // reuses pages the previous one already touched; first touches of new
    // pages cost more than all the rest of the render here (measured: twice as
    // fast on a million-quad model, same peak memory).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    TMemoryStream PreviewStream;
    std::jthread prefault = prefaultPreviewStream(file, PreviewStream);

    static int argc = 1;
    static char name[] = "vorlan-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (backend == preview::OffscreenBackend::Qt)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);

    LineList SourceLines;
    const std::string materialLibrary = LoadSourceDocument(SourceLines, file);
    if (prefault.joinable()) prefault.join();
    showInPreview(SourceLines, mode.has_value(), PreviewStream, scene, file);
    loadTexture(materialLibrary, scene);
    if (mode) {
        LineList OutputLines;
        TransformSettings settings;
        ConvertDocument(*mode, SourceLines, OutputLines, NumberFormat{}, settings);
        SourceLines = LineList();
        showInPreview(OutputLines, false, PreviewStream, scene, file);
    }
    return application;
}

void WritePng(const QImage& image, const std::string& path) {
    QImageWriter writer(QString::fromStdString(path), "png");
    if (!writer.write(image))
        throw FileCreateError("Cannot create file \"" + path + "\". " + writer.errorString().toStdString());
}

}  // namespace vorlan::cli

#endif  // VORLAN_WITH_PREVIEW
