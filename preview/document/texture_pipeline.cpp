#include "preview/document/texture_pipeline.h"

#include <string_view>
#include <utility>

#include "convert/error.h"
#include "convert/path_rules.h"
#include "convert/text_rules.h"

namespace vorlan::preview {

namespace {

struct FormatRow {
    std::string_view Extension;  // upper case
    Decoder Kind;
    const char* Name;  // Qt format or GraphicsMagick coder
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

const FormatRow* findFormat(const std::string& path) {
    const std::string extension = UpperCase(ExtractFileExt(path));
    for (const FormatRow& row : kFormats)
        if (row.Extension == extension) return &row;
    return nullptr;
}

}  // namespace

void LoadTextureFile(const PictureReaders& pictures, const std::string& texturePath, TColorPlane& ColorPlane,
                     TAlphaPlane& AlphaPlane) {
    DecodedPicture picture;
    if (const FormatRow* format = findFormat(texturePath)) {
        checkReadable(texturePath);
        picture = pictures.decodePicture(texturePath, format->Kind, format->Name);
    }
    // Nothing below can fail: both planes change together or not at all.
    ColorPlane.Width = picture.Width;
    ColorPlane.Height = picture.Height;
    ColorPlane.Pixels.swap(picture.Color);
    AlphaPlane.Width = picture.Width;
    AlphaPlane.Height = picture.Height;
    AlphaPlane.Pixels.swap(picture.Alpha);
}

void ResetTexture(TColorPlane& ColorPlane, TAlphaPlane& AlphaPlane) {
    constexpr std::int32_t side = 512;
    std::vector<std::uint8_t> color(std::size_t{side} * side * 4, 255);
    std::vector<std::uint8_t> alpha(std::size_t{side} * side, 255);
    ColorPlane.Width = side;
    ColorPlane.Height = side;
    ColorPlane.Pixels.swap(color);
    AlphaPlane.Width = side;
    AlphaPlane.Height = side;
    AlphaPlane.Pixels.swap(alpha);
}

void ComposeTextureImage(const TColorPlane& ColorPlane, const TAlphaPlane& AlphaPlane, TextureImage& image) {
    const std::int32_t width = ColorPlane.Width;
    const std::int32_t height = ColorPlane.Height;
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Planes filled outside LoadTextureFile/ResetTexture could disagree; reading
    // past either buffer must not follow from that.
    if (AlphaPlane.Width != width || AlphaPlane.Height != height || ColorPlane.Pixels.size() < pixels * 4 ||
        AlphaPlane.Pixels.size() < pixels)
        throw Error("The texture planes do not match in size");

    std::vector<std::uint8_t> out(pixels * 4);
    for (std::int32_t r = 0; r < height; ++r) {
        const std::size_t source = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        const std::size_t target = static_cast<std::size_t>(height - 1 - r) * static_cast<std::size_t>(width);
        const std::uint8_t* color = ColorPlane.Pixels.data() + source * 4;
        const std::uint8_t* alpha = AlphaPlane.Pixels.data() + source;
        std::uint8_t* dest = out.data() + target * 4;
        for (std::int32_t i = 0; i < width; ++i) {
            dest[0] = color[2];
            dest[1] = color[1];
            dest[2] = color[0];
            dest[3] = alpha[i];
            color += 4;
            dest += 4;
        }
    }
    image.Width = width;
    image.Height = height;
    image.Pixels.swap(out);
}

}  // namespace vorlan::preview
