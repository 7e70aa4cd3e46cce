// The decoders' shared rules, the dispatch by kind, and the readers handed to the document.
#include <new>
#include <string>

#include "convert/error.h"
#include "preview/pictures/picture_decoders.h"

namespace vorlan::preview::texture_detail {

// Zero is accepted on either side, so an empty picture passes this check and comes out of
// allocatePicture with empty buffers.
void checkPictureSize(const std::string& path, std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0)
        throw pictureError(path, "the picture claims a negative size");
    // Both sides are tested before the product is formed, so the 64-bit multiplication only ever
    // sees small factors and cannot overflow.
    if (width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels)
        return;
    throw pictureError(path, "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels, more than this program reads (" + std::to_string(kMaxPictureSide) +
                                " pixels a side, " + std::to_string(kMaxPicturePixels) + " pixels in all)");
}

void allocatePicture(const std::string& path, DecodedPicture& picture, std::int64_t width, std::int64_t height) {
    // This has to come first: a negative side would turn into a huge size_t below, and a very
    // large one would lose bits in the 32-bit fields.
    checkPictureSize(path, width, height);
    const auto pixels = static_cast<std::size_t>(width * height);
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    // Four bytes a pixel, one a pixel for alpha: 2 x 3 pixels give 24 and 6 bytes. The Qt and
    // Photoshop decoders write blue, green and red into the first three, so the fourth stays 0.
    picture.color.assign(pixels * 4, 0);
    picture.alpha.assign(pixels, 255);
}

namespace {

DecodedPicture decode(const std::string& path, Decoder kind, const char* name) {
    switch (kind) {
        case Decoder::Qt: return decodeWithQt(path, name);
        case Decoder::Magick: return decodeWithMagick(path, name);
        case Decoder::Jp2: return decodeJpeg2000(path, false);
        case Decoder::J2k: return decodeJpeg2000(path, true);
        case Decoder::Raw: return decodeCameraRaw(path);
        case Decoder::Psd: return decodePhotoshop(path);
        // Leaves the switch for the empty picture below, without an error.
        case Decoder::None: break;
    }
    return {};
}

}  // namespace

DecodedPicture decodePicture(const std::string& path, Decoder kind, const char* name) {
    try {
        // Only bad_alloc is translated here; the decoders' own errors pass through unchanged.
        return decode(path, kind, name);
    } catch (const std::bad_alloc&) {
        throw pictureError(path, "not enough memory");
    }
}

}  // namespace vorlan::preview::texture_detail

namespace vorlan::preview {

const PictureReaders& pictureDecoders() {
    // Static storage keeps the returned reference valid after the call.
    static constexpr PictureReaders readers{texture_detail::decodePicture, readMapPicture};
    return readers;
}

}  // namespace vorlan::preview
