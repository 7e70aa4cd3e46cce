// The preview module's table of entry points (see preview_module.h).
#include "app/cli/module/preview_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include "app/cli/module/preview_open.h"
#include "convert/code_page.h"
#include "platform/library.h"
#include "preview/pictures/picture_decoders.h"

extern "C" VORLAN_MODULE_EXPORT const vorlan::cli::PreviewModule* vorlan_cli_preview_module() {
    static const vorlan::cli::PreviewModule module = [] {
        // Qt looks for its plugins (picture formats among them) beside the
        // program only once an application object exists, and vorlan-cli reads
        // pictures without one; an installed Windows program carries them there.
        const QString program = QString::fromStdString(vorlan::platform::ownProgramPath());
        if (!program.isEmpty()) QCoreApplication::addLibraryPath(QFileInfo(program).absolutePath());
        return vorlan::cli::PreviewModule{vorlan::cli::renderPreview, vorlan::cli::drawThumbnail,
                                          &vorlan::preview::pictureDecoders(), vorlan::useAnsiCodePage};
    }();
    return &module;
}
