// vorlan-cli thumbnail's drawing (see cmd_thumbnail.cpp, which runs it in a
// bounded child process): the preview as the window shows it after an open,
// with the camera moved along its line of sight until the whole model fills a
// square picture, drawn without a display.

#include <optional>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>

#include "app/cli/module/preview_open.h"
#include "convert/error.h"
#include "preview/document/fit_view.h"
#include "preview/document/scene.h"
#include "preview/document/texture_pipeline.h"
#include "preview/render/offscreen.h"

namespace vorlan::cli {

namespace {

// The share of the picture's half-width that the model may take from its
// centre: a thin margin keeps the outline off the edge.
constexpr double kFill = 0.92;

}  // namespace

void drawThumbnail(const std::string& file, int size, const std::string& target) {
    // EGL first, even where a display exists: a thumbnailer should not
    // depend on the session's X server. Qt's surface is the way back for a
    // driver without Mesa's surfaceless platform.
    std::optional<QImage> image;
    preview::TGLScene scene;
    {
        const auto application = openInPreview(file, std::nullopt, preview::PlainTexture::OpaqueWhite,
                                               preview::OffscreenBackend::Egl, scene);
        preview::applyFitView(scene, preview::fitSceneView(scene, size, kFill));
        try {
            image = preview::renderSceneOffscreen(scene, size, size, preview::OffscreenBackend::Egl);
        } catch (const vorlan::Error&) {
            if (preview::preferredOffscreenBackend() != preview::OffscreenBackend::Qt) throw;
        }
    }
    if (!image) {
        static int argc = 1;
        static char name[] = "vorlan-cli";
        static char* argv[] = {name, nullptr};
        QGuiApplication application(argc, argv);
        image = preview::renderSceneOffscreen(scene, size, size, preview::OffscreenBackend::Qt);
    }
    writePng(*image, target);
}

}  // namespace vorlan::cli
