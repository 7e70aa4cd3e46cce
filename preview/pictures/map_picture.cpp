/*
 * Turns a sculpt map file into tightly packed RGB bytes plus the picture's text entries, and
 * refuses pictures without colour. Greyness is tested twice: in the PNG header before decoding,
 * then in the pixel format Qt produced. The same open file serves the header peek and readWithQt,
 * which also enforces the size limit. The result is returned only once complete, as each failure
 * throws.
 */
#include "preview/pictures/picture_decoders.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <cstring>

#include "convert/error.h"

namespace vorlan::preview {

namespace {

using texture_detail::checkPictureSize;

// Goes by storage format, not pixel values: an indexed picture passes even if its palette holds
// only greys.
bool noColourChannels(QImage::Format format) {
    switch (format) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
        case QImage::Format_Alpha8:
            return true;
        default:
            return false;
    }
}

}  // namespace

MapPicture readMapPicture(const std::string& path) {
    checkReadable(path);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw pictureError(path, file.errorString().toStdString());
    // Peeking leaves the read position at 0, so Qt still sees the whole file. The colour type is
    // at offset 25, after the signature (8), chunk length and type (8), width and height (8) and
    // bit depth (1), hence 26 bytes.
    const QByteArray head = file.peek(26);
    const bool png = head.size() >= 8 && std::memcmp(head.constData(), kPngSignature, 8) == 0;
    // The PNG header's colour type: 0 grey, 4 grey with alpha. Qt turns the
    // latter into ARGB, so the header is the only place that tells.
    if (png && head.size() >= 26 && head.mid(12, 4) == "IHDR" && (head[25] == 0 || head[25] == 4))
        throw pictureError(path, "a sculpt map needs colour channels, and this PNG is grey");

    // An empty format makes readWithQt detect the type from the content.
    const QImage image = texture_detail::readWithQt(path, file, png ? QByteArray("png") : QByteArray());
    if (image.width() < 2 || image.height() < 2)
        throw pictureError(path, "a sculpt map needs at least 2 x 2 pixels, this picture has " +
                                    std::to_string(image.width()) + " x " + std::to_string(image.height()));
    if (noColourChannels(image.format()))
        throw pictureError(path, "a sculpt map needs colour channels, and this picture is grey or black and white");

    MapPicture picture;
    for (const QString& key : image.textKeys())
        picture.texts.emplace_back(key.toStdString(), image.text(key).toStdString());

    // Non-premultiplied RGBA: the colour under a transparent pixel survives.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) throw pictureError(path, "not enough memory");
    picture.width = rgba.width();
    picture.height = rgba.height();
    // Widened before multiplying, so the byte count is not computed in int.
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
    std::uint8_t* out = picture.rgb.data();
    for (int y = 0; y < rgba.height(); ++y) {
        // Rows are fetched one by one and alpha is skipped, so the output has no gaps: at width 4,
        // pixel x = 1, y = 2 starts at byte (2 x 4 + 1) x 3 = 27.
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x, row += 4) {
            *out++ = row[0];
            *out++ = row[1];
            *out++ = row[2];
        }
    }
    return picture;
}

}  // namespace vorlan::preview
