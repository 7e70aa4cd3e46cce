/*
 * Fills a preview document from a model file for offscreen drawing, and encodes the finished image
 * through libpng. A caller opens the model, draws while it holds the returned application object,
 * then has the image written. encodePng only reports success or failure; writePng owns the file
 * and raises the errors.
 */
#include "app/cli/module/preview_open.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include <QCoreApplication>
#include <QGuiApplication>

#include "convert/block_memory.h"
#include "convert/error.h"
#include "platform/file.h"
#include "preview/document/obj_document.h"
#include "preview/pictures/picture_decoders.h"

namespace vorlan::cli {

std::unique_ptr<QCoreApplication> openInPreview(const std::string& file, std::optional<int> mode,
                                                preview::PlainTexture plain, preview::OffscreenBackend backend,
                                                preview::ObjDocument& document) {
    vorlan::keepFreedMemoryForReuse();

    // Qt keeps references to argc and argv for as long as the application object lives, so they
    // are static and outlast this call.
    static int argc = 1;
    static char name[] = "vorlan-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (backend == preview::OffscreenBackend::Qt)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);

    document.openToShow(file, mode, plain);
    return application;
}

namespace {

// libpng reports a failure by a long jump back here; nothing with a
// destructor lives between the setjmp and the calls that may jump.
bool encodePng(std::FILE* file, const QImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp gives 0 at first and non-zero after a libpng error. png and info are set before it
    // and stay unchanged until the final destroy, so the cleanup here can use both.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    const int colorType = image.hasAlphaChannel() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // QImage pads each row to a multiple of four bytes, so rows are passed singly: an RGB row of 3
    // pixels holds 9 bytes of data in 12, and libpng reads just the 9.
    for (int row = 0; row < image.height(); ++row) png_write_row(png, image.constScanLine(row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void writePng(const QImage& image, const std::string& path) {
    // PNG keeps straight alpha: a premultiplied picture is divided out here.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    // encodePng hands rows to libpng as they lie in memory, so the bytes must already be in R, G,
    // B(, A) order.
    if (image.format() != format) {
        writePng(image.convertToFormat(format), path);
        return;
    }
    std::FILE* file = platform::openStdioFile(path, "wb");
    if (!file) throw createError(path, errno);
    const bool encoded = encodePng(file, image);
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    // Saved before fclose, which may change errno; closing comes before the throws so that a
    // failure does not leak the file.
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!encoded) throw createError(path, "the picture could not be encoded as PNG");
    if (!flushed || !closed) throw createError(path, error);
}

}  // namespace vorlan::cli
