// The decoders' shared rules and the dispatch by kind, linked with them.
#include <new>
#include <string>

#include "convert/error.h"
#include "preview/texture/picture_decoders.h"

namespace vorlan::preview::texture_detail {

// Never returns. Callers use it as the end of a path, with no return statement after it.
void throwPictureError(const std::string& path, const std::string& reason) {
    throw Error("Cannot read picture \"" + path + "\": " + reason);
}

void checkPictureSize(const std::string& path, std::int64_t width, std::int64_t height) {
    // Must come first: a negative side would pass the upper limits below, as -1 x 5 gives -5
    // pixels.
    if (width < 0 || height < 0)
        throwPictureError(path, "the picture claims a negative size");
    // The sides are tested before the product, so the multiplication runs only on bounded values
    // and cannot overflow 64 bits. A side of 0 is accepted.
    if (width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels)
        return;
    throwPictureError(path, "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels, more than this program reads (" + std::to_string(kMaxPictureSide) +
                                " pixels a side, " + std::to_string(kMaxPicturePixels) + " pixels in all)");
}

// Sizes both buffers for a decoder to fill: four colour bytes a pixel, and one alpha byte in a
// separate array. A 2 x 3 picture gets 24 and 6 bytes.
void allocatePicture(const std::string& path, DecodedPicture& picture, std::int64_t width, std::int64_t height) {
    checkPictureSize(path, width, height);
    const auto pixels = static_cast<std::size_t>(width * height);
    // The check above has bounded both sides, so narrowing them to 32 bits loses nothing.
    picture.Width = static_cast<std::int32_t>(width);
    picture.Height = static_cast<std::int32_t>(height);
    picture.Color.assign(pixels * 4, 0);
    // Pixels start opaque, so a decoder that finds no alpha can leave this array alone.
    picture.Alpha.assign(pixels, 255);
}

namespace {

// `name` reaches only the Qt and Magick readers; the other decoders are fixed by `kind`.
DecodedPicture decode(const std::string& path, Decoder kind, const char* name) {
    switch (kind) {
        case Decoder::Qt: return decodeWithQt(path, name);
        case Decoder::Magick: return decodeWithMagick(path, name);
        case Decoder::Jp2: return decodeJpeg2000(path, false);
        case Decoder::J2k: return decodeJpeg2000(path, true);
        case Decoder::Raw: return decodeCameraRaw(path);
        case Decoder::Psd: return decodePhotoshop(path);
        case Decoder::None: break;
    }
    // Decoder::None gives a default-constructed picture rather than an error.
    return {};
}

}  // namespace

// Running out of memory while decoding becomes a picture error that names the file; other
// exceptions pass through unchanged.
DecodedPicture decodePicture(const std::string& path, Decoder kind, const char* name) {
    try {
        return decode(path, kind, name);
    } catch (const std::bad_alloc&) {
        throwPictureError(path, "not enough memory");
    }
}

}  // namespace vorlan::preview::texture_detail
