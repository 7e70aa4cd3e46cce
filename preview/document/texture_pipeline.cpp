/*
 * Fills a colour plane and an alpha plane, from a picture file or with a plain texture, and merges
 * the two into the bottom-up RGBA image the mesh wears. The file's extension alone picks the
 * decoder, through a fixed table. The planes are the shared state: a load or a reset has to fill
 * them before composing, and both must agree in size. Each function finishes the work that can
 * throw before it touches its outputs, so a failure leaves the old contents in place.
 */
#include "preview/document/texture_pipeline.h"

#include <string_view>
#include <utility>

#include "convert/error.h"
#include "convert/path_rules.h"
#include "convert/text_rules.h"

namespace vorlan::preview {

namespace {

struct FormatRow {
    std::string_view extension;  // upper case
    Decoder kind;
    const char* name;  // Qt format or GraphicsMagick coder
};

// Extensions missing here (HD Photo, AVI, EMF, IEV, LYR, ALL, PS, EPS, PDF and
// anything else) have no decoder on this platform and give an empty picture.
constexpr FormatRow kFormats[] = {
    {"PNG", Decoder::Qt, "png"},     {"GIF", Decoder::Qt, "gif"},
    {"JPG", Decoder::Qt, "jpeg"},    {"JPEG", Decoder::Qt, "jpeg"},
    {"JPE", Decoder::Qt, "jpeg"},    {"JIF", Decoder::Qt, "jpeg"},
    {"TIF", Decoder::Qt, "tiff"},    {"TIFF", Decoder::Qt, "tiff"},
    {"FAX", Decoder::Qt, "tiff"},    {"G3N", Decoder::Qt, "tiff"},
    {"G3F", Decoder::Qt, "tiff"},    {"XIF", Decoder::Qt, "tiff"},
    {"BMP", Decoder::Qt, "bmp"},     {"DIB", Decoder::Qt, "bmp"},
    {"RLE", Decoder::Qt, "bmp"},     {"ICO", Decoder::Qt, "ico"},
    {"CUR", Decoder::Qt, "cur"},     {"PXM", Decoder::Qt, "ppm"},
    {"PPM", Decoder::Qt, "ppm"},     {"PGM", Decoder::Qt, "pgm"},
    {"PBM", Decoder::Qt, "pbm"},     {"WBMP", Decoder::Qt, "wbmp"},
    {"TGA", Decoder::Magick, "TGA"}, {"TARGA", Decoder::Magick, "TGA"},
    {"VDA", Decoder::Magick, "TGA"}, {"ICB", Decoder::Magick, "TGA"},
    {"VST", Decoder::Magick, "TGA"}, {"PIX", Decoder::Magick, "TGA"},
    {"PCX", Decoder::Magick, "PCX"}, {"DCX", Decoder::Magick, "DCX"},
    {"DCM", Decoder::Magick, "DCM"}, {"DIC", Decoder::Magick, "DCM"},
    {"DICOM", Decoder::Magick, "DCM"}, {"WMF", Decoder::Magick, "WMF"},
    {"JP2", Decoder::Jp2, ""},       {"J2K", Decoder::J2k, ""},
    {"JPC", Decoder::J2k, ""},       {"J2C", Decoder::J2k, ""},
    {"CRW", Decoder::Raw, ""},       {"CR2", Decoder::Raw, ""},
    {"NEF", Decoder::Raw, ""},       {"RAW", Decoder::Raw, ""},
    {"PEF", Decoder::Raw, ""},       {"RAF", Decoder::Raw, ""},
    {"X3F", Decoder::Raw, ""},       {"BAY", Decoder::Raw, ""},
    {"ORF", Decoder::Raw, ""},       {"SRF", Decoder::Raw, ""},
    {"MRW", Decoder::Raw, ""},       {"DCR", Decoder::Raw, ""},
    {"SR2", Decoder::Raw, ""},       {"PSD", Decoder::Psd, ""},
};

// Upper-casing the extension lets "wood.Jpeg" find the JPEG row. The pointer returned is into the
// static table, so it stays valid; null means no decoder.
const FormatRow* findFormat(const std::string& path) {
    const std::string extension = upperCase(extractFileExt(path));
    for (const FormatRow& row : kFormats)
        if (row.extension == extension) return &row;
    return nullptr;
}

}  // namespace

// A path whose extension is not in the table is never opened: the picture stays 0 x 0 and both
// planes end up empty, without an error, even when the file does not exist.
void loadTextureFile(const PictureReaders& pictures, const std::string& texturePath, ColorPlane& colorPlane,
                     AlphaPlane& alphaPlane) {
    DecodedPicture picture;
    if (const FormatRow* format = findFormat(texturePath)) {
        checkReadable(texturePath);
        picture = pictures.decodePicture(texturePath, format->kind, format->name);
    }
    // Nothing below can fail: both planes change together or not at all.
    colorPlane.width = picture.width;
    colorPlane.height = picture.height;
    // Swapping allocates nothing and cannot throw; the old pixels go into the local picture and
    // are freed on return.
    colorPlane.pixels.swap(picture.color);
    alphaPlane.width = picture.width;
    alphaPlane.height = picture.height;
    alphaPlane.pixels.swap(picture.alpha);
}

// Makes a 512 x 512 texture: 1,048,576 colour bytes, all 255, and 262,144 alpha bytes. The kind
// changes only the alpha, so the transparent texture is white underneath. Both buffers are
// allocated before either plane changes.
void resetTexture(ColorPlane& colorPlane, AlphaPlane& alphaPlane, PlainTexture kind) {
    constexpr std::int32_t side = 512;
    std::vector<std::uint8_t> color(std::size_t{side} * side * 4, 255);
    std::vector<std::uint8_t> alpha(std::size_t{side} * side, kind == PlainTexture::OpaqueWhite ? 255 : 0);
    colorPlane.width = side;
    colorPlane.height = side;
    colorPlane.pixels.swap(color);
    alphaPlane.width = side;
    alphaPlane.height = side;
    alphaPlane.pixels.swap(alpha);
}

void composeTextureImage(const ColorPlane& colorPlane, const AlphaPlane& alphaPlane, TextureImage& image) {
    const std::int32_t width = colorPlane.width;
    const std::int32_t height = colorPlane.height;
    // Widened before multiplying, because the byte count can pass 32 bits: 32768 x 32768 pixels at
    // 4 bytes are 2^32. A 0 x 0 pair of planes passes the check below and gives an empty image.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Planes filled outside loadTextureFile/resetTexture could disagree; reading
    // past either buffer must not follow from that.
    if (alphaPlane.width != width || alphaPlane.height != height || colorPlane.pixels.size() < pixels * 4 ||
        alphaPlane.pixels.size() < pixels)
        throw texturePlanesError();

    std::vector<std::uint8_t> out(pixels * 4);
    for (std::int32_t r = 0; r < height; ++r) {
        const std::size_t source = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        // Planes run top-down and the image bottom-up, so with height 4 source row 0 goes to row
        // 3.
        const std::size_t target = static_cast<std::size_t>(height - 1 - r) * static_cast<std::size_t>(width);
        const std::uint8_t* color = colorPlane.pixels.data() + source * 4;
        const std::uint8_t* alpha = alphaPlane.pixels.data() + source;
        std::uint8_t* dest = out.data() + target * 4;
        for (std::int32_t i = 0; i < width; ++i) {
            // Swaps B G R x into R G B and takes the fourth byte from the alpha plane: 10 20 30 x
            // with alpha 128 becomes 30 20 10 128. The alpha pointer stays at the row's start and
            // is indexed, while the other two advance.
            dest[0] = color[2];
            dest[1] = color[1];
            dest[2] = color[0];
            dest[3] = alpha[i];
            color += 4;
            dest += 4;
        }
    }
    image.width = width;
    image.height = height;
    image.pixels.swap(out);
}

}  // namespace vorlan::preview
