// vorlan-cli thumbnail's drawing (see cmd_thumbnail.cpp, which runs it in a
// bounded child process): the model as the window shows it after an open,
// alone (no axes, a transparent background) and lit white where it has no
// picture, with the camera moved along its line of sight until the whole
// model fills a square picture, drawn without a display.

#include <cstddef>
#include <new>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>

#include "app/cli/module/preview_open.h"
#include "convert/error.h"
#include "preview/document/fit_view.h"
#include "preview/document/obj_document.h"
#include "preview/document/scene.h"
#include "preview/pictures/picture_decoders.h"
#include "preview/document/texture_pipeline.h"
#include "preview/render/offscreen.h"

namespace vorlan::cli {

namespace {

// The share of the picture's half-width that the model may take from its
// centre: a thin margin keeps the outline off the edge.
constexpr double kFill = 0.92;

// Smooth edges: drawn at twice the side and averaged down, four samples a
// pixel; on Mesa's software rasteriser that costs less than a multisampled
// framebuffer (bench/README.md, thumbnail). Pictures larger than file managers
// ask for are drawn once a pixel: twice their side outgrew the child's time
// limit at 4096.
constexpr int kSupersampling = 2;
constexpr int kLargestSupersampled = 1024;

// Each `factor` x `factor` block of a premultiplied picture averaged into one pixel.
QImage averageDown(const QImage& drawn, int factor) {
    if (factor == 1) return drawn;
    const int width = drawn.width() / factor, height = drawn.height() / factor;
    QImage picture(width, height, drawn.format());
    if (picture.isNull()) throw std::bad_alloc();
    const int samples = factor * factor;
    for (int y = 0; y < height; ++y) {
        uchar* out = picture.scanLine(y);
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 4; ++channel) {
                int sum = samples / 2;
                for (int dy = 0; dy < factor; ++dy) {
                    const uchar* in = drawn.constScanLine(y * factor + dy) + std::size_t(x) * factor * 4 + channel;
                    for (int dx = 0; dx < factor; ++dx) sum += in[dx * 4];
                }
                out[std::size_t(x) * 4 + channel] = uchar(sum / samples);
            }
    }
    return picture;
}

}  // namespace

void drawThumbnail(const std::string& file, int size, const std::string& target) {
    // EGL first, even where a display exists: a thumbnailer should not
    // depend on the session's X server. Qt's surface is the way back for a
    // driver without Mesa's surfaceless platform.
    std::optional<QImage> image;
    preview::ObjDocument document(preview::pictureDecoders());
    preview::Scene& scene = document.scene();
    const int factor = size <= kLargestSupersampled ? kSupersampling : 1;
    const int side = size * factor;
    // Premultiplied, so that averaging the samples mixes the edges right.
    const auto format = preview::PictureFormat::PremultipliedRgba;
    {
        // Without a picture the model is lit white: a white silhouette would
        // not show on a file manager's white.
        const auto application = openInPreview(file, std::nullopt, preview::PlainTexture::Transparent,
                                               preview::OffscreenBackend::Egl, document);
        preview::applyFitView(scene, preview::fitSceneView(scene, size, kFill));
        // The projection gives a pixel a fixed angle, so a larger picture sees
        // wider; a focal length as many times longer keeps the view of `size`
        // pixels.
        scene.camera.setFocalLength(scene.camera.focalLength() * float(factor));
        scene.settings.backgroundColor = {0, 0, 0, 0};
        scene.axes.showAxes = false;
        try {
            image = preview::renderSceneOffscreen(scene, side, side, preview::OffscreenBackend::Egl, format);
        } catch (const vorlan::Error&) {
            if (preview::preferredOffscreenBackend() != preview::OffscreenBackend::Qt) throw;
        }
    }
    if (!image) {
        static int argc = 1;
        static char name[] = "vorlan-cli";
        static char* argv[] = {name, nullptr};
        QGuiApplication application(argc, argv);
        image = preview::renderSceneOffscreen(scene, side, side, preview::OffscreenBackend::Qt, format);
    }
    writePng(averageDown(*image, factor), target);
}

}  // namespace vorlan::cli
