// vorlan-cli render: its options and usage; the drawing runs in the preview
// module (module/render.cpp), loaded only for this command.
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/module_loader.h"
#include "convert/path_rules.h"

namespace vorlan::cli {

namespace {

// Splits at the first x or X, so "640x480" gives width 640 and height 480, while "640x480x2"
// leaves "480x2" to the height's parse.
void parseSize(const std::string& text, RenderRequest& request) {
    const auto x = text.find_first_of("xX");
    // The npos test has to come first: npos + 1 wraps to 0, so without an x the second substr
    // would take the whole text as the height.
    if (x == std::string::npos || !parseWhole(std::string_view(text).substr(0, x), request.width) ||
        !parseWhole(std::string_view(text).substr(x + 1), request.height) || request.width < 1 || request.height < 1)
        throw UsageError("size must be WIDTHxHEIGHT in pixels, each at least 1, not '" + text + "'");
}

// --orbit and --wheel in their command-line order.
std::vector<CameraStep> parseCameraSteps(const ParsedArgs& args) {
    std::vector<CameraStep> steps;
    // Walks the whole option list instead of asking for one value, because both options may repeat
    // and mix: "--orbit 10,20 --wheel 120 --orbit 0,5" gives three steps.
    for (const auto& [option, text] : args.options) {
        CameraStep step;
        if (option == "--orbit") {
            const auto comma = text.find(',');
            // Marks the step as an orbit with pitch and turn; a wheel step leaves this flag at its
            // default and fills wheelDelta.
            step.orbit = true;
            if (comma == std::string::npos || !parseWhole(std::string_view(text).substr(0, comma), step.pitch) ||
                !parseWhole(std::string_view(text).substr(comma + 1), step.turn))
                throw UsageError("orbit must be PITCH,TURN in degrees, not '" + text + "'");
        } else if (option == "--wheel") {
            if (!parseWhole(std::string_view(text), step.wheelDelta))
                throw UsageError("wheel must be a whole number, not '" + text + "'");
        } else {
            // The list also holds the command's other options, such as --size and -o, which must
            // add no step.
            continue;
        }
        steps.push_back(step);
    }
    return steps;
}

int runRender(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("render takes exactly one FILE");
    const auto output = args.value("-o");
    if (!output || output->empty()) throw UsageError("render needs -o OUT.png");
    RenderRequest request;
    // Set only when given, so that "--mode 0" stays distinct from no --mode at all.
    if (args.has("--mode")) request.mode = args.mode();
    if (const auto size = args.value("--size")) parseSize(*size, request);
    request.cameraSteps = parseCameraSteps(args);
    request.file = fullPathOrName(args.positionals[0]);
    request.target = fullPathOrName(*output);
    // Comes last, so a usage error found above ends the command before the module is loaded.
    loadPreviewModule().render(request);
    return 0;
}

// An option that runRender reads must be listed here, since the command-line reader builds its
// options from this table and rejects others as unknown.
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
