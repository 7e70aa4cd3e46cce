// The preview module's table of entry points (see preview_module.h).
#include "app/cli/module/preview_module.h"

#include "app/cli/module/preview_open.h"
#include "convert/code_page.h"
#include "preview/pictures/picture_decoders.h"

extern "C" VORLAN_MODULE_EXPORT const vorlan::cli::PreviewModule* vorlan_cli_preview_module() {
    static const vorlan::cli::PreviewModule module{vorlan::cli::renderPreview, vorlan::cli::drawThumbnail,
                                                  &vorlan::preview::pictureDecoders(), vorlan::useAnsiCodePage};
    return &module;
}
