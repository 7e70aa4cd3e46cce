// vorlan-cli render: its options and usage; the drawing runs in the preview
// module (module/render.cpp), loaded only for this command.
#if VORLAN_WITH_PREVIEW

#include "app/cli/cli.h"
#include "app/cli/preview_module.h"

namespace vorlan::cli {

namespace {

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
    [](const ParsedArgs& args) { return loadPreviewModule().render(args); },
});

}  // namespace

}  // namespace vorlan::cli

#endif  // VORLAN_WITH_PREVIEW
