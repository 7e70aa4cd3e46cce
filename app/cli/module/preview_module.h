// The preview module: what needs the image libraries, Qt GUI or OpenGL runs in
// a shared module that vorlan-cli loads only when a command needs it (render,
// thumbnail, sculpt import, and info for a model whose material names a
// picture), so the commands that draw nothing start without loading those
// libraries. This header is all that vorlan-cli and the module share; the
// command line's options are parsed on vorlan-cli's side.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "preview/document/picture_readers.h"

namespace vorlan::cli {

// One camera operation of `render`: an orbit by PITCH, TURN degrees as one
// drag step does, or one wheel event of `wheelDelta` (120 is one notch away
// from the user).
struct CameraStep {
    bool orbit = false;
    float pitch = 0, turn = 0;
    int wheelDelta = 0;
};

struct RenderRequest {
    std::string file;         // a full path
    std::optional<int> mode;  // converted under it first, as choosing the mode does
    int width = 378, height = 355;
    std::vector<CameraStep> cameraSteps;  // in their order
    std::string target;                   // the PNG to write, a full path
};

// The module's entry points. Exceptions pass through them unchanged.
struct PreviewModule {
    // The preview of the request's file as the window's viewer shows it after
    // an open (and the mode's choice) and the camera steps, as an RGB PNG.
    void (*render)(const RenderRequest& request);
    // The thumbnail of `file`, `size` pixels square, written as the PNG `target`.
    void (*drawThumbnail)(const std::string& file, int size, const std::string& target);
    // The picture decoders, as the document takes them.
    const preview::PictureReaders* pictures;
    // The module's own copy of the conversion core reads and writes text in
    // this code page (vorlan::useAnsiCodePage); vorlan-cli passes its own.
    void (*useAnsiCodePage)(unsigned number);
};

}  // namespace vorlan::cli

// The module's one exported symbol, looked up by this name.
extern "C" const vorlan::cli::PreviewModule* vorlan_cli_preview_module();
