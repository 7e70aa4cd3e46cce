// vorlan-cli render: the preview of a file as the window's viewer shows it
// right after an open (and after choosing a mode), drawn offscreen into a PNG.
#if VORLAN_WITH_PREVIEW

#include <charconv>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>

#include "cli.h"
#include "convert/conversion.h"
#include "convert/error.h"
#include "convert/line_list.h"
#include "convert/source_document.h"
#include "convert/stream.h"
#include "convert/text.h"
#include "model/GLFileObj.h"
#include "model/mesh.h"
#include "preview/core/camera_math.h"
#include "preview/core/offscreen.h"
#include "preview/core/preview_document.h"
#include "preview/core/scene.h"
#include "preview/texture/texture_pipeline.h"

namespace vorlan::cli {

namespace {

using preview::TGLScene;

template <class T>
bool parseWhole(std::string_view text, T& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

struct ViewerSize {
    int width = 378, height = 355;
};

ViewerSize parseSize(const std::string& text) {
    const auto x = text.find_first_of("xX");
    ViewerSize size;
    if (x == std::string::npos || !parseWhole(std::string_view(text).substr(0, x), size.width) ||
        !parseWhole(std::string_view(text).substr(x + 1), size.height) || size.width < 1 || size.height < 1)
        throw UsageError("size must be WIDTHxHEIGHT in pixels, each at least 1, not '" + text + "'");
    return size;
}

// --orbit PITCH,TURN: one drag step's OrbitCamera in degrees; --wheel DELTA:
// one wheel event (120 is one notch away from the user).
struct CameraStep {
    bool orbit = false;
    float pitch = 0, turn = 0;
    int wheelDelta = 0;
};

std::vector<CameraStep> parseCameraSteps(const ParsedArgs& args) {
    std::vector<CameraStep> steps;
    for (const auto& [option, text] : args.options) {
        CameraStep step;
        if (option == "--orbit") {
            const auto comma = text.find(',');
            step.orbit = true;
            if (comma == std::string::npos || !parseWhole(std::string_view(text).substr(0, comma), step.pitch) ||
                !parseWhole(std::string_view(text).substr(comma + 1), step.turn))
                throw UsageError("orbit must be PITCH,TURN in degrees, not '" + text + "'");
        } else if (option == "--wheel") {
            if (!parseWhole(std::string_view(text), step.wheelDelta))
                throw UsageError("wheel must be a whole number, not '" + text + "'");
        } else {
            continue;
        }
        steps.push_back(step);
    }
    return steps;
}

void applyCameraStep(TGLScene& scene, const CameraStep& step) {
    auto& camera = scene.GLCamera1;
    if (step.orbit)
        camera.OrbitCamera(step.pitch, step.turn);
    else
        camera.SetFocalLength(float(preview::ZoomedFocalLength(camera.FocalLength(), step.wheelDelta)));
}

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

int runRender(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("render takes exactly one FILE");
    const auto output = args.value("-o");
    if (!output || output->empty()) throw UsageError("render needs -o OUT.png");
    const bool convert = args.has("--mode");
    const int mode = args.mode();
    const ViewerSize size = args.value("--size") ? parseSize(*args.value("--size")) : ViewerSize{};
    const auto cameraSteps = parseCameraSteps(args);

    // A large model passes through several whole-text and whole-mesh buffers
    // one after another. Kept in the heap instead of fresh mappings, each one
    // reuses pages the previous one already touched; first touches of new
    // pages cost more than all the rest of the render here (measured: twice as
    // fast on a million-quad model, same peak memory).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::string file = ExpandFileName(args.positionals[0]);
    if (file.empty()) file = args.positionals[0];
    TMemoryStream PreviewStream;
    std::jthread prefault = prefaultPreviewStream(file, PreviewStream);

    const auto backend = preview::PreferredOffscreenBackend();
    static int argc = 1;
    static char name[] = "vorlan-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (backend == preview::OffscreenBackend::Qt)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);

    TGLScene scene;
    LineList SourceLines;
    const std::string materialLibrary = LoadSourceDocument(SourceLines, file);
    if (prefault.joinable()) prefault.join();
    showInPreview(SourceLines, convert, PreviewStream, scene, file);
    loadTexture(materialLibrary, scene);
    if (convert) {
        LineList OutputLines;
        TransformSettings settings;
        ConvertDocument(mode, SourceLines, OutputLines, NumberFormat{}, settings);
        SourceLines = LineList();
        showInPreview(OutputLines, false, PreviewStream, scene, file);
    }

    for (const auto& step : cameraSteps) applyCameraStep(scene, step);

    const QImage image = preview::RenderSceneOffscreen(scene, size.width, size.height, backend);
    const std::string target = ExpandFileName(*output).empty() ? *output : ExpandFileName(*output);
    QImageWriter writer(QString::fromStdString(target), "png");
    if (!writer.write(image))
        throw fileCreateError(target, writer.errorString().toStdString());
    return 0;
}

const Registrar render({
    "render",
    "[--mode N] [--size WxH] [--orbit PITCH,TURN]... [--wheel DELTA]... FILE -o OUT.png",
    "draws the preview of FILE as the window shows it after an open into an RGB PNG",
    {
        {"--mode", "N", "convert under mode N (0..7) first, as choosing the mode does"},
        {"--size", "WxH", "the viewer's size in pixels (default 378x355)"},
        {"--orbit", "PITCH,TURN", "orbit the camera by degrees, as one drag step does"},
        {"--wheel", "DELTA", "one wheel event of DELTA (120 is one notch away from the user)"},
        {"-o", "OUT.png", "the picture to write"},
    },
    runRender,
});

}  // namespace

}  // namespace vorlan::cli

#endif  // VORLAN_WITH_PREVIEW
