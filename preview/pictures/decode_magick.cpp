// Targa, PCX, DCX, DICOM and WMF through GraphicsMagick. The coder is always
// named in front of the path, so GraphicsMagick never guesses the format from
// the content and never hands the file to an outside program.
#include <Magick++.h>

#include <mutex>
#include <optional>
#include <string_view>

#include "platform/file.h"
#include "preview/pictures/picture_decoders.h"

namespace vorlan::preview::texture_detail {

namespace {

void initialiseMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // A header claiming more than the limit fails before its pixels are
        // allocated; 16 bytes a pixel covers the pixel cache at the limit.
        MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, kMaxPictureSide);
        MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, kMaxPictureSide);
        MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kMaxPicturePixels);
        MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, kMaxPicturePixels * 16);
    });
}

// What GraphicsMagick reads: "CODER:path", or, where it cannot open the name
// itself, the file's bytes with the coder named.
struct MagickSource {
    std::string coderPath;
    std::string coder;
    std::optional<Magick::Blob> bytes;
};

// Reads into `image`; a warning leaves a usable picture and is not an error.
void readImage(Magick::Image& image, const std::string& path, const MagickSource& source, bool ping) {
    try {
        if (source.bytes) {
            image.magick(source.coder);
            if (ping)
                image.ping(*source.bytes);
            else
                image.read(*source.bytes);
        } else if (ping) {
            image.ping(source.coderPath);
        } else {
            image.read(source.coderPath);
        }
    } catch (const Magick::Warning&) {
        if (image.columns() == 0 || image.rows() == 0) throw pictureError(path, "the decoder gave no picture");
    } catch (const Magick::Exception& error) {
        throw pictureError(path, error.what());
    }
}

}  // namespace

DecodedPicture decodeWithMagick(const std::string& path, const char* coder) {
    initialiseMagick();
    const std::string_view name(coder);
    if (name == "TGA") checkTargaData(path);
    else if (name == "PCX") checkPcxData(path);
    else if (name == "DCM" && isRunLengthDicom(path)) return decodeRunLengthDicom(path);
    MagickSource source{std::string(coder) + ":" + path, std::string(coder), std::nullopt};
    if (!platform::narrowNamesOpenEveryFile()) {
        const std::string bytes = readPictureBytes(path);
        source.bytes.emplace(bytes.data(), bytes.size());
    }

    // The header alone first, so an oversized picture is refused by its size.
    {
        Magick::Image header;
        header.subRange(1);
        readImage(header, path, source, true);
        checkPictureSize(path, header.columns(), header.rows());
    }

    Magick::Image image;
    image.subRange(1);
    readImage(image, path, source, false);
    const std::int64_t width = image.columns();
    const std::int64_t height = image.rows();
    DecodedPicture picture;
    allocatePicture(path, picture, width, height);
    if (width == 0 || height == 0) return picture;

    const bool hasAlpha = image.matte();
    try {
        if (image.colorSpace() != MagickLib::RGBColorspace) image.colorSpace(MagickLib::RGBColorspace);
        std::vector<std::uint8_t> pixels(picture.alpha.size() * (hasAlpha ? 4 : 3));
        image.write(0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), hasAlpha ? "BGRA" : "BGR",
                    MagickLib::CharPixel, pixels.data());
        const std::size_t step = hasAlpha ? 4 : 3;
        for (std::size_t i = 0, n = picture.alpha.size(); i < n; ++i) {
            const std::uint8_t* source = pixels.data() + i * step;
            std::uint8_t* color = picture.color.data() + i * 4;
            color[0] = source[0];
            color[1] = source[1];
            color[2] = source[2];
            if (hasAlpha) picture.alpha[i] = source[3];
        }
    } catch (const Magick::Exception& error) {
        throw pictureError(path, error.what());
    }
    return picture;
}

}  // namespace vorlan::preview::texture_detail
