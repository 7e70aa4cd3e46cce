// Header checks run before a decoder sees the file. Several decoders allocate
// the whole picture from the header and then fill what the file holds, silently
// leaving the rest blank: a few bytes claiming a large picture cost seconds and
// gigabytes, and a file cut short passes as a picture. Each check here reads the
// header and the structure around the pixel data (never the pixels) and refuses
// a file that cannot hold what its header promises. Anything the check does not
// understand is left to the decoder, which has the last word on the content.
#include <cstring>

#include "convert/error.h"
#include "platform/file.h"
#include "preview/pictures/picture_decoders.h"

namespace vorlan::preview::texture_detail {

namespace {

// Sequential reads through a small buffer, with skips; reading past the end
// reports it instead of throwing, so each format says what was missing.
class ByteReader {
public:
    explicit ByteReader(const std::string& path) : m_path(path) {
        std::error_code error;
        m_file = platform::InputFile::open(path, error);
        const platform::FileStatus info = error ? platform::FileStatus() : m_file.status(error);
        if (error) throw openError(path, error);
        m_size = static_cast<std::int64_t>(info.size);
    }
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    std::int64_t size() const { return m_size; }
    std::int64_t offset() const { return m_offset; }
    bool atEnd() const { return m_offset >= m_size; }

    // -1 past the end of the file.
    int get() {
        if (m_offset >= m_size) return -1;
        if (m_offset < m_bufferStart || m_offset >= m_bufferStart + m_bufferLength) fill();
        return m_buffer[m_offset++ - m_bufferStart];
    }
    // False when the file ends first; the offset then stands at the end.
    bool skip(std::int64_t count) {
        if (count < 0 || count > m_size - m_offset) {
            m_offset = m_size;
            return false;
        }
        m_offset += count;
        return true;
    }
    void seek(std::int64_t offset) { m_offset = offset < m_size ? offset : m_size; }
    bool u8(std::uint32_t& value) {
        const int c = get();
        value = c < 0 ? 0 : static_cast<std::uint32_t>(c);
        return c >= 0;
    }
    bool le16(std::uint32_t& value) { return number(value, 2, false); }
    bool le32(std::uint32_t& value) { return number(value, 4, false); }
    bool be16(std::uint32_t& value) { return number(value, 2, true); }
    bool be32(std::uint32_t& value) { return number(value, 4, true); }

private:
    bool number(std::uint32_t& value, int bytes, bool bigEndian) {
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int c = get();
            if (c < 0) return false;
            value = bigEndian ? (value << 8) | static_cast<std::uint32_t>(c)
                              : value | (static_cast<std::uint32_t>(c) << (8 * i));
        }
        return true;
    }
    void fill() {
        m_bufferStart = m_offset;
        m_bufferLength = 0;
        std::error_code error;
        const std::size_t got = m_file.readAt(m_buffer, sizeof m_buffer, static_cast<std::uint64_t>(m_offset), error);
        if (error || got == 0) throw pictureError(m_path, "the file cannot be read");
        m_bufferLength = static_cast<std::int64_t>(got);
    }

    const std::string& m_path;
    platform::InputFile m_file;
    std::int64_t m_size = 0;
    std::int64_t m_offset = 0;
    std::int64_t m_bufferStart = 0;
    std::int64_t m_bufferLength = 0;
    unsigned char m_buffer[65536];
};

}  // namespace

std::string readPictureBytes(const std::string& path) {
    std::error_code error;
    platform::InputFile file = platform::InputFile::open(path, error);
    const platform::FileStatus info = error ? platform::FileStatus() : file.status(error);
    if (error) throw openError(path, error);
    std::string bytes(static_cast<std::size_t>(info.size), '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
        const std::size_t got = file.read(bytes.data() + used, bytes.size() - used, error);
        if (error) throw openError(path, error);
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

namespace {

[[noreturn]] void throwCutShort(const std::string& path, std::int64_t width, std::int64_t height,
                                std::int64_t needed, std::int64_t held) {
    throw pictureError(path, "the file is cut short: its header promises " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels in at least " + std::to_string(needed) +
                                " bytes, the file holds " + std::to_string(held));
}

[[noreturn]] void throwEndsInside(const std::string& path, const char* where) {
    throw pictureError(path, std::string("the file is cut short: it ends inside ") + where);
}

// Holds `needed` bytes from `start` on, or the file is cut short.
void requireBytes(const std::string& path, const ByteReader& file, std::int64_t width, std::int64_t height,
                  std::int64_t start, std::int64_t needed) {
    if (start < 0 || needed > file.size() - start) throwCutShort(path, width, height, start + needed, file.size());
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// Run-length rows: a 0 0 pair ends a row, 0 1 the picture, 0 2 dx dy moves
// ahead, 0 n copies n literal pixels (padded to an even count of bytes),
// n > 0 repeats one value. Ending the file before the picture ends is a cut.
void walkBmpRunLength(const std::string& path, ByteReader& file, std::int64_t height, bool fourBit) {
    std::int64_t row = 0;
    while (row < height) {
        const int count = file.get();
        const int code = file.get();
        if (code < 0) throwEndsInside(path, "its run-length coded pixels");
        if (count != 0) continue;
        if (code == 0) {
            ++row;
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            file.get();
            const int dy = file.get();
            if (dy < 0) throwEndsInside(path, "its run-length coded pixels");
            row += dy;
        } else {
            const std::int64_t bytes = fourBit ? (code + 1) / 2 : code;
            if (!file.skip(bytes + (bytes & 1))) throwEndsInside(path, "its run-length coded pixels");
        }
    }
}

}  // namespace

bool unpackBits(std::string_view code, std::size_t& at, std::uint8_t* out, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        if (at >= code.size()) return false;
        const auto n = static_cast<signed char>(code[at++]);
        if (n == -128) continue;
        if (n >= 0) {
            const std::size_t run = static_cast<std::size_t>(n) + 1;
            if (run > code.size() - at || run > count - filled) return false;
            std::memcpy(out + filled, code.data() + at, run);
            at += run;
            filled += run;
        } else {
            const std::size_t run = static_cast<std::size_t>(1 - n);
            if (at >= code.size() || run > count - filled) return false;
            std::memset(out + filled, static_cast<unsigned char>(code[at++]), run);
            filled += run;
        }
    }
    return true;
}

void checkBmpData(const std::string& path) {
    ByteReader file(path);
    if (file.get() != 'B' || file.get() != 'M') return;
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t value = 0;
    if (!file.skip(8) || !file.le32(pixelOffset) || !file.le32(headerSize))
        throwEndsInside(path, "its header");
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) {
        std::uint32_t w = 0, h = 0;
        if (!file.le16(w) || !file.le16(h) || !file.le16(value) || !file.le16(bitsPerPixel))
            throwEndsInside(path, "its header");
        width = w;
        height = h;
    } else if (headerSize >= 40) {
        std::uint32_t w = 0, h = 0;
        if (!file.le32(w) || !file.le32(h) || !file.le16(value) || !file.le16(bitsPerPixel) || !file.le32(compression))
            throwEndsInside(path, "its header");
        width = static_cast<std::int32_t>(w);
        height = static_cast<std::int32_t>(h);
        if (height < 0) height = -height;  // rows stored top-down
    } else {
        return;
    }
    if (width < 0 || bitsPerPixel == 0) return;
    checkPictureSize(path, width, height);
    if (compression == 0 || compression == 3 || compression == 6) {
        const std::int64_t stride = ceilDiv(width * bitsPerPixel, 32) * 4;
        requireBytes(path, file, width, height, pixelOffset, stride * height);
    } else if (compression == 1 || compression == 2) {
        if (pixelOffset >= file.size()) throwCutShort(path, width, height, pixelOffset + 2, file.size());
        file.seek(pixelOffset);
        walkBmpRunLength(path, file, height, compression == 2);
    }
}

// Every LZW code of a GIF is at least two bits wide and stands for at most
// 4096 pixels (the table's size), so a frame needs a byte of data for every
// 16384 of its pixels; the first frame's data blocks must all be in the file.
void checkGifData(const std::string& path) {
    ByteReader file(path);
    char signature[6];
    for (char& c : signature) c = static_cast<char>(file.get());
    // Qt's reader, given the format, decodes without looking at the signature:
    // 29 bytes of anything could make it fill a frame of 10^8 pixels.
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)
        throw pictureError(path, "it is no GIF picture (it does not begin with GIF87a or GIF89a)");
    std::uint32_t screenWidth = 0, screenHeight = 0, flags = 0;
    if (!file.le16(screenWidth) || !file.le16(screenHeight) || !file.u8(flags) || !file.skip(2))
        throwEndsInside(path, "its header");
    checkPictureSize(path, screenWidth, screenHeight);
    if ((flags & 0x80) && !file.skip(3 * (std::int64_t{2} << (flags & 7)))) throwEndsInside(path, "its colour table");

    auto skipSubBlocks = [&](const char* where) {
        std::int64_t total = 0;
        for (;;) {
            const int length = file.get();
            if (length < 0 || !file.skip(length)) throwEndsInside(path, where);
            if (length == 0) return total;
            total += length;
        }
    };
    for (;;) {
        const int introducer = file.get();
        if (introducer < 0) throwEndsInside(path, "its blocks, before the first frame");
        if (introducer == 0x21) {
            if (file.get() < 0) throwEndsInside(path, "an extension block");
            skipSubBlocks("an extension block");
            continue;
        }
        if (introducer != 0x2C) return;  // a trailer or junk: the decoder reports it
        std::uint32_t frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0, frameFlags = 0;
        if (!file.le16(frameLeft) || !file.le16(frameTop) || !file.le16(frameWidth) || !file.le16(frameHeight) ||
            !file.u8(frameFlags))
            throwEndsInside(path, "the first frame's header");
        // The picture Qt's reader makes: the screen, or on a side where it is
        // empty the frame with its offset. It fills all of it, however little
        // the frames cover, so a file too short to describe that many pixels
        // even at LZW's best rate is no picture of that size.
        const std::int64_t canvasWidth = screenWidth > 0 ? std::int64_t{screenWidth} : std::int64_t{frameLeft} + frameWidth;
        const std::int64_t canvasHeight = screenHeight > 0 ? std::int64_t{screenHeight} : std::int64_t{frameTop} + frameHeight;
        checkPictureSize(path, canvasWidth, canvasHeight);
        if (file.size() * 16384 < canvasWidth * canvasHeight)
            throwCutShort(path, canvasWidth, canvasHeight, ceilDiv(canvasWidth * canvasHeight, 16384), file.size());
        if ((frameFlags & 0x80) && !file.skip(3 * (std::int64_t{2} << (frameFlags & 7))))
            throwEndsInside(path, "the first frame's colour table");
        if (file.get() < 0) throwEndsInside(path, "the first frame's header");
        const std::int64_t dataStart = file.offset();
        const std::int64_t data = skipSubBlocks("the first frame's pixel data");
        const std::int64_t pixels = std::int64_t{frameWidth} * frameHeight;
        if (data * 16384 < pixels)
            throwCutShort(path, frameWidth, frameHeight, dataStart + ceilDiv(pixels, 16384), file.size());
        return;
    }
}

// Markers from the start of image to its end; entropy-coded data runs until a
// marker other than a restart. A sequential Huffman scan spends at least two
// bits on every 8 x 8 block (a DC code and an end-of-block code).
void checkJpegData(const std::string& path) {
    ByteReader file(path);
    if (file.get() != 0xFF || file.get() != 0xD8) return;
    std::int64_t width = 0, height = 0;
    bool sequentialHuffman = false;
    std::int64_t scanBytes = 0;
    for (;;) {
        int c = file.get();
        if (c != 0xFF) {
            if (c < 0) throwEndsInside(path, "its markers, before the end of the picture");
            return;  // not a marker where one belongs: the decoder reports it
        }
        while (c == 0xFF) c = file.get();
        if (c < 0) throwEndsInside(path, "its markers, before the end of the picture");
        const int marker = c;
        if (marker == 0xD9) break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        std::uint32_t length = 0;
        if (!file.be16(length) || length < 2) throwEndsInside(path, "a marker segment");
        const std::int64_t segmentEnd = file.offset() + length - 2;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            std::uint32_t h = 0, w = 0;
            if (!file.skip(1) || !file.be16(h) || !file.be16(w)) throwEndsInside(path, "its frame header");
            width = w;
            height = h;
            checkPictureSize(path, width, height);
            sequentialHuffman = marker == 0xC0 || marker == 0xC1;
        }
        if (segmentEnd > file.size()) throwEndsInside(path, "a marker segment");
        file.seek(segmentEnd);
        if (marker != 0xDA) continue;
        // Entropy-coded data: FF 00 is a data byte, FF D0..D7 a restart marker.
        for (;;) {
            c = file.get();
            if (c < 0) throwEndsInside(path, "its compressed pixel data");
            if (c != 0xFF) {
                ++scanBytes;
                continue;
            }
            const int next = file.get();
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                ++scanBytes;
                continue;
            }
            if (next < 0) throwEndsInside(path, "its compressed pixel data");
            file.seek(file.offset() - 2);
            break;
        }
    }
    const std::int64_t blocks = ceilDiv(width, 8) * ceilDiv(height, 8);
    if (sequentialHuffman && scanBytes * 4 < blocks)
        throwCutShort(path, width, height, ceilDiv(blocks, 4), file.size());
}

// Targa: uncompressed pixels stored whole; a run-length packet holds one count
// byte and at least one pixel, and stands for at most 128 pixels.
void checkTargaData(const std::string& path) {
    ByteReader file(path);
    std::uint32_t idLength = 0, mapType = 0, imageType = 0, mapLength = 0, mapBits = 0;
    std::uint32_t width = 0, height = 0, bits = 0;
    if (!file.u8(idLength) || !file.u8(mapType) || !file.u8(imageType) || !file.skip(2) || !file.le16(mapLength) ||
        !file.u8(mapBits) || !file.skip(4) || !file.le16(width) || !file.le16(height) || !file.u8(bits) ||
        !file.skip(1))
        return;  // too short for a header: the decoder says so
    const bool runLength = imageType == 9 || imageType == 10 || imageType == 11;
    if (!runLength && imageType != 1 && imageType != 2 && imageType != 3) return;
    if (bits == 0 || bits > 32) return;
    checkPictureSize(path, width, height);
    const std::int64_t start = 18 + idLength + (mapType == 1 ? ceilDiv(std::int64_t{mapLength} * mapBits, 8) : 0);
    const std::int64_t pixelBytes = ceilDiv(bits, 8);
    const std::int64_t pixels = std::int64_t{width} * height;
    const std::int64_t needed = runLength ? ceilDiv(pixels, 128) * (1 + pixelBytes) : pixels * pixelBytes;
    requireBytes(path, file, width, height, start, needed);
}

// PCX: the rows after the 128-byte header are run-length coded, at most 63
// bytes of a row for every two bytes of the file.
void checkPcxData(const std::string& path) {
    ByteReader file(path);
    std::uint32_t manufacturer = 0, xMin = 0, yMin = 0, xMax = 0, yMax = 0, planes = 0, bytesPerLine = 0;
    if (!file.u8(manufacturer) || manufacturer != 0x0A) return;
    if (!file.skip(3) || !file.le16(xMin) || !file.le16(yMin) || !file.le16(xMax) || !file.le16(yMax)) return;
    file.seek(65);
    if (!file.u8(planes) || !file.le16(bytesPerLine)) return;
    if (xMax < xMin || yMax < yMin) return;
    const std::int64_t width = std::int64_t{xMax} - xMin + 1;
    const std::int64_t height = std::int64_t{yMax} - yMin + 1;
    checkPictureSize(path, width, height);
    const std::int64_t rowBytes = std::int64_t{planes} * bytesPerLine;
    requireBytes(path, file, width, height, 128, 2 * ceilDiv(rowBytes * height, 63));
}

// The code stream's SIZ marker gives the picture and its tile grid. The
// decoder allocates every tile's bookkeeping when it reads the header, so a
// grid of a million 1 x 1 tiles costs hundreds of megabytes from a hundred
// bytes; every tile needs at least a start-of-tile and a start-of-data marker
// (14 bytes), which the file must have room for. A JP2 file holds the code
// stream in its 'jp2c' box.
void checkJpeg2000Data(const std::string& path, bool codeStream) {
    ByteReader file(path);
    if (!codeStream) {
        for (;;) {
            const std::int64_t boxStart = file.offset();
            std::uint32_t length = 0, type = 0;
            if (!file.be32(length) || !file.be32(type)) return;  // no code stream box: the decoder reports it
            std::int64_t boxLength = length;
            if (length == 1) {
                std::uint32_t high = 0, low = 0;
                if (!file.be32(high) || !file.be32(low)) return;
                boxLength = static_cast<std::int64_t>((std::uint64_t{high} << 32) | low);
            }
            if (type == 0x6A703263) break;  // 'jp2c'
            if (length == 0 || boxLength < 8) return;
            file.seek(boxStart + boxLength);
        }
    }
    std::uint32_t soc = 0, siz = 0, markerLength = 0, capabilities = 0;
    if (!file.be16(soc) || soc != 0xFF4F || !file.be16(siz) || siz != 0xFF51) return;
    std::uint32_t x1 = 0, y1 = 0, x0 = 0, y0 = 0, tileWidth = 0, tileHeight = 0, tileX0 = 0, tileY0 = 0;
    if (!file.be16(markerLength) || !file.be16(capabilities) || !file.be32(x1) || !file.be32(y1) || !file.be32(x0) ||
        !file.be32(y0) || !file.be32(tileWidth) || !file.be32(tileHeight) || !file.be32(tileX0) || !file.be32(tileY0))
        throwEndsInside(path, "its size marker");
    if (x1 <= x0 || y1 <= y0 || tileWidth == 0 || tileHeight == 0 || tileX0 > x0 || tileY0 > y0) return;
    const std::int64_t width = std::int64_t{x1} - x0;
    const std::int64_t height = std::int64_t{y1} - y0;
    checkPictureSize(path, width, height);
    const std::int64_t tiles = ceilDiv(std::int64_t{x1} - tileX0, tileWidth) * ceilDiv(std::int64_t{y1} - tileY0, tileHeight);
    const std::int64_t needed = file.offset() + tiles * 14;
    if (needed > file.size())
        throw pictureError(path, "the file is cut short: its header promises " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels in " + std::to_string(tiles) +
                                    " tiles of at least 14 bytes each, the file holds " + std::to_string(file.size()));
}

PhotoshopLayout checkPhotoshopData(const std::string& path) {
    ByteReader file(path);
    PhotoshopLayout layout;
    std::uint32_t signature = 0, version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0;
    if (!file.be32(signature) || signature != 0x38425053 || !file.be16(version) || version != 1) return layout;
    if (!file.skip(6) || !file.be16(channels) || !file.be32(height) || !file.be32(width) || !file.be16(depth) ||
        !file.be16(mode))
        throwEndsInside(path, "its header");
    checkPictureSize(path, width, height);
    // Without channels no pixel data is promised, and stb_image would still
    // make the whole picture out of nothing.
    if (channels == 0) throw pictureError(path, "the Photoshop picture has no channels");
    layout.known = true;
    layout.channels = static_cast<int>(channels);
    layout.depth = static_cast<int>(depth);
    layout.mode = static_cast<int>(mode);
    layout.width = width;
    layout.height = height;
    // Colour mode data, image resources, layers and masks: each a length and its bytes.
    for (const char* section : {"its colour mode data", "its image resources", "its layers"}) {
        std::uint32_t length = 0;
        if (!file.be32(length)) throwEndsInside(path, section);
        if (layout.colourDataOffset == 0) {
            layout.colourDataOffset = file.offset();
            layout.colourDataLength = length;
        }
        if (!file.skip(length)) throwEndsInside(path, section);
    }
    std::uint32_t compression = 0;
    if (!file.be16(compression)) throwEndsInside(path, "its header, before the composite picture");
    // Refused here, before a decoder sizes anything by the header.
    if (compression > 1)
        throw pictureError(path, "Photoshop composite compression " + std::to_string(compression) + " is not read");
    layout.compression = static_cast<int>(compression);
    layout.dataOffset = file.offset();
    if (depth == 0 || depth > 32) return layout;
    const std::int64_t rowBytes = ceilDiv(std::int64_t{width} * depth, 8);
    const std::int64_t rows = std::int64_t{height} * channels;
    if (compression == 0) {
        requireBytes(path, file, width, height, file.offset(), rowBytes * rows);
    } else if (compression == 1) {
        // A table of every row's coded length, then the rows.
        const std::int64_t tableStart = file.offset();
        requireBytes(path, file, width, height, tableStart, rows * 2);
        std::int64_t coded = 0;
        for (std::int64_t i = 0; i < rows; ++i) {
            std::uint32_t length = 0;
            file.be16(length);
            coded += length;
        }
        requireBytes(path, file, width, height, tableStart, rows * 2 + coded);
    }
    return layout;
}

}  // namespace vorlan::preview::texture_detail
