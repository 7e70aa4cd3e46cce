// The preview module's table of entry points (see preview_module.h).
#include "app/cli/preview_module.h"

extern "C" __attribute__((visibility("default"))) const vorlan::cli::PreviewModule* vorlan_cli_preview_module() {
    static const vorlan::cli::PreviewModule module{vorlan::cli::runRenderCommand, vorlan::cli::drawThumbnail,
                                                  vorlan::preview::texture_detail::decodePicture,
                                                  vorlan::preview::readMapPicture};
    return &module;
}
