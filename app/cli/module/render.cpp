// vorlan-cli render: the preview of a file as the window's viewer shows it
// right after an open (and after choosing a mode), drawn offscreen into a PNG.
// Runs inside the preview module (see preview_module.h); its options are
// declared in cmd_render.cpp.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>

#include "app/cli/cli.h"
#include "app/cli/module/preview_open.h"
#include "app/cli/preview_module.h"
#include "convert/text.h"
#include "preview/core/camera_math.h"
#include "preview/core/offscreen.h"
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
        camera.SetFocalLength(float(preview::zoomedFocalLength(camera.FocalLength(), step.wheelDelta)));
}

int runRender(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("render takes exactly one FILE");
    const auto output = args.value("-o");
    if (!output || output->empty()) throw UsageError("render needs -o OUT.png");
    const bool convert = args.has("--mode");
    const int mode = args.mode();
    const ViewerSize size = args.value("--size") ? parseSize(*args.value("--size")) : ViewerSize{};
    const auto cameraSteps = parseCameraSteps(args);

    std::string file = ExpandFileName(args.positionals[0]);
    if (file.empty()) file = args.positionals[0];
    const auto backend = preview::preferredOffscreenBackend();
    TGLScene scene;
    const auto application = openInPreview(file, convert ? std::optional<int>(mode) : std::nullopt, backend, scene);

    for (const auto& step : cameraSteps) applyCameraStep(scene, step);

    const QImage image = preview::renderSceneOffscreen(scene, size.width, size.height, backend);
    const std::string target = ExpandFileName(*output).empty() ? *output : ExpandFileName(*output);
    writePng(image, target);
    return 0;
}

}  // namespace

int runRenderCommand(const ParsedArgs& args) { return runRender(args); }

}  // namespace vorlan::cli
