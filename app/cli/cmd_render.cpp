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

#include "app/cli/cli.h"
#include "convert/text.h"
#include "preview/core/camera_math.h"
#include "preview/core/offscreen.h"
#include "preview/core/obj_document.h"
#include "preview/core/scene.h"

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
    TGLScene scene;
    preview::ObjDocument document(scene.GLFreeForm1);
    document.locateReaderErrors = true;
    // Without a mode to choose, the source lines are not needed once the reader has their text.
    document.keepSourceLines = convert;
    std::jthread prefault = prefaultPreviewStream(file, document.previewStream());

    const auto backend = preview::PreferredOffscreenBackend();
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
    if (convert) {
        // chooseMode, with the source lines released before the reader runs.
        document.convert(mode);
        document.sourceLines() = LineList();
        document.showOutput();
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
