// The preview module: what needs the image libraries, Qt GUI or OpenGL runs in
// a shared module that vorlan-cli loads only when a command needs it (render,
// thumbnail, sculpt import, and info for a model whose material names a
// picture), so the commands that draw nothing start without loading those
// libraries.
//
// The module lies in the private library folder (LIBDIR/vorlan) of an
// installed program, or beside the build tree's bin/ folder; it is found
// relative to vorlan-cli's own file, so a moved installation still finds it.
#pragma once

#include <string>

#include "app/cli/cli.h"
#include "preview/texture/map_picture.h"
#include "preview/texture/picture_decoders.h"

namespace vorlan::cli {

// The module's entry points. Exceptions pass through them unchanged.
struct PreviewModule {
    int (*render)(const ParsedArgs& args);
    // The thumbnail of `file`, `size` pixels square, written as the PNG `target`.
    void (*drawThumbnail)(const std::string& file, int size, const std::string& target);
    preview::texture_detail::DecodedPicture (*decodePicture)(const std::string& path,
                                                             preview::texture_detail::Decoder kind, const char* name);
    preview::MapPicture (*readMapPicture)(const std::string& path);
};

// Loads the module on first use. Throws vorlan::Error naming the module when
// it cannot be found or loaded.
const PreviewModule& loadPreviewModule();

// Defined in the module.
int runRenderCommand(const ParsedArgs& args);
void drawThumbnail(const std::string& file, int size, const std::string& target);

}  // namespace vorlan::cli

// The module's one exported symbol, looked up by this name.
extern "C" const vorlan::cli::PreviewModule* vorlan_cli_preview_module();
