// PNG, GIF, JPEG, TIFF, BMP, ICO, CUR, PBM/PGM/PPM and WBMP through Qt's image
// readers. QImage needs no application object or display.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <mutex>
#include <string_view>

#include "preview/pictures/picture_decoders.h"

namespace vorlan::preview::texture_detail {

namespace {

// Qt refuses by default any image above 256 MB; ours is the pixel limit at
// 64 bits a pixel, the widest integer format its readers produce (16-bit PNG
// and TIFF), so no picture within our limit is turned away by Qt's.
constexpr int kQtAllocationLimitMb = static_cast<int>(kMaxPicturePixels * 8 / (1024 * 1024));

// Lifts Qt's own allocation limit above the program's, once, before any Qt reader runs.
void raiseQtAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kQtAllocationLimitMb); });
}

}  // namespace

QImage readWithQt(const std::string& path, QFile& file, const QByteArray& format) {
    raiseQtAllocationLimit();
    QImageReader reader(&file, format);
    const bool fromContent = format.isEmpty();
    reader.setAutoDetectImageFormat(fromContent);
    reader.setDecideFormatFromContent(fromContent);
    reader.setAutoTransform(false);

    const QSize announced = reader.size();
    if (announced.isValid()) checkPictureSize(path, announced.width(), announced.height());

    QImage image;
    if (!reader.read(&image)) throw pictureError(path, reader.errorString().toStdString());
    // Readers that cannot tell the size in advance are held to the same limit.
    checkPictureSize(path, image.width(), image.height());
    return image;
}

DecodedPicture decodeWithQt(const std::string& path, const char* format) {
    // These readers fill a short file's missing pixels silently.
    const std::string_view name(format);
    if (name == "bmp") checkBmpData(path);
    else if (name == "gif") checkGifData(path);
    else if (name == "jpeg") checkJpegData(path);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw pictureError(path, file.errorString().toStdString());
    // A device has no file suffix, so the format given is the only thing that
    // picks the reader.
    QImage image = readWithQt(path, file, format);

    const bool hasAlpha = image.hasAlphaChannel();
    image = image.convertToFormat(hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) throw pictureError(path, "not enough memory");

    DecodedPicture picture;
    allocatePicture(path, picture, image.width(), image.height());
    std::uint8_t* color = picture.color.data();
    std::uint8_t* alpha = picture.alpha.data();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            color[0] = static_cast<std::uint8_t>(qBlue(pixel));
            color[1] = static_cast<std::uint8_t>(qGreen(pixel));
            color[2] = static_cast<std::uint8_t>(qRed(pixel));
            color += 4;
            *alpha++ = hasAlpha ? static_cast<std::uint8_t>(qAlpha(pixel)) : 255;
        }
    }
    return picture;
}

}  // namespace vorlan::preview::texture_detail
