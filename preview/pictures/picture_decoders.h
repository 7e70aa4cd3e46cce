// The decoders behind LoadTextureFile, one per library. Each reads the whole
// picture into a DecodedPicture (never into the planes), so a failure anywhere
// leaves the caller's planes untouched. Every failure is a vorlan::Error whose
// text names the file and the reason.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "convert/error.h"
#include "preview/document/picture_readers.h"

class QByteArray;
class QFile;
class QImage;

namespace vorlan::preview::texture_detail {

// The picture through the library of `kind`; None gives an empty picture.
// Running out of memory is reported as a picture error naming the file.
DecodedPicture decodePicture(const std::string& path, Decoder kind, const char* name);

// Throws the size-limit error unless width x height lies within the limit.
void checkPictureSize(const std::string& path, std::int64_t width, std::int64_t height);
// The whole file, for a library that cannot open the name itself
// (platform::narrowNamesOpenEveryFile); throws FileOpenError.
std::string readPictureBytes(const std::string& path);
// Checks the size, then sizes both buffers (alpha 255 everywhere).
void allocatePicture(const std::string& path, DecodedPicture& picture, std::int64_t width, std::int64_t height);

// Reads the open `file` with Qt's reader for `format` (empty: the reader its
// content names), held to the picture size limit before and after decoding.
QImage readWithQt(const std::string& path, QFile& file, const QByteArray& format);

// Checks of the header against the file, run before decoding: a file that
// cannot hold the pixel data its header promises is refused as cut short,
// a size beyond the limit by its size, both naming the file. A header that
// is not understood passes; its decoder judges it.
void checkBmpData(const std::string& path);
void checkGifData(const std::string& path);
void checkJpegData(const std::string& path);
void checkTargaData(const std::string& path);
void checkPcxData(const std::string& path);
// A JP2 file, or a bare code stream when `codeStream` is true.
void checkJpeg2000Data(const std::string& path, bool codeStream);

// What a Photoshop header says about its composite picture; Known is false
// when the header is not one of version 1.
struct PhotoshopLayout {
    bool known = false;
    int channels = 0;
    int depth = 0;
    int mode = 0;  // 0 bitmap, 1 greyscale, 2 indexed, 3 RGB, 4 CMYK, 8 duotone
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t colourDataOffset = 0;  // the palette of an indexed picture
    std::int64_t colourDataLength = 0;
    int compression = -1;               // 0 raw, 1 PackBits rows
    std::int64_t dataOffset = 0;        // the composite's row table or rows
};

// PackBits: n >= 0 copies n + 1 bytes, n < 0 repeats the next byte 1 - n times,
// -128 does nothing. Fills exactly `count` bytes of `out`; false when the code
// runs out first or overshoots. Advances `at` past what it read.
bool unpackBits(std::string_view code, std::size_t& at, std::uint8_t* out, std::size_t count);
PhotoshopLayout checkPhotoshopData(const std::string& path);

// `format` is Qt's format name ("png", "jpeg", ...); content detection is off.
DecodedPicture decodeWithQt(const std::string& path, const char* format);
// `coder` is GraphicsMagick's coder name ("TGA", "PCX", ...), always given explicitly.
DecodedPicture decodeWithMagick(const std::string& path, const char* coder);
// DICOM with run-length coded pixel data, which GraphicsMagick does not return.
bool isRunLengthDicom(const std::string& path);
DecodedPicture decodeRunLengthDicom(const std::string& path);
// A JP2 file, or a bare code stream when `codeStream` is true.
DecodedPicture decodeJpeg2000(const std::string& path, bool codeStream);
DecodedPicture decodeCameraRaw(const std::string& path);
// The composited image of a Photoshop file.
DecodedPicture decodePhotoshop(const std::string& path);

}  // namespace vorlan::preview::texture_detail

namespace vorlan::preview {

// The sculpt map reader (see PictureReaders::readMapPicture).
MapPicture readMapPicture(const std::string& path);

// This program's decoders, as the document takes them.
const PictureReaders& pictureDecoders();

}  // namespace vorlan::preview
