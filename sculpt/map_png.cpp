/*
 * Builds a PNG in memory with zlib and hands the finished bytes to the file writer. encodeMapPng
 * prepares the header, the compressed pixel rows and the type's text, then appendChunk frames each
 * with its length and checksum.
 */
#include "sculpt/map_png.h"

#include <zlib.h>

#include <cstdint>
#include <new>

#include "convert/error.h"
#include "convert/text.h"

namespace vorlan::sculpt {

namespace {

// Highest byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
void appendUint32(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// The length counts data alone, while the checksum covers kind and data, hence start lies after
// the length. The pointer is taken after appending, as growth may move the buffer.
void appendChunk(std::string& out, std::string_view kind, std::string_view data) {
    appendUint32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.append(kind).append(data);
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    appendUint32(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::string encodeMapPng(const Pixels& map, SculptType type) {
    std::string header;
    appendUint32(header, static_cast<std::uint32_t>(map.width));
    appendUint32(header, static_cast<std::uint32_t>(map.height));
    header.push_back(8);  // bits a channel
    header.push_back(2);  // colour type RGB
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filters
    header.push_back(0);  // no interlace

    // Rows from the top of the picture down, each after its filter byte (none).
    const std::size_t rowBytes = static_cast<std::size_t>(map.width) * 3 + 1;
    std::string raw(rowBytes * static_cast<std::size_t>(map.height), '\0');
    char* out = raw.data();
    // Pixel row 0 is the bottom of the map, but PNG stores the top row first.
    for (int y = map.height - 1; y >= 0; --y) {
        *out++ = 0;
        for (int x = 0; x < map.width; ++x) {
            const Rgb& p = map.at(x, y);
            *out++ = static_cast<char>(p.r);
            *out++ = static_cast<char>(p.g);
            *out++ = static_cast<char>(p.b);
        }
    }
    // compress2 needs room for the worst case; it then sets packedSize to the bytes used, and
    // resize cuts off the rest.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                                 reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK) throw Error("Cannot compress the sculpt map: zlib error " + std::to_string(status));
    packed.resize(packedSize);

    std::string text(kTypeKeyword);
    text.push_back('\0');
    text.append(typeName(type));

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "tEXt", text);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

// Encoding finishes before the writer is called, so a compression failure leaves an existing file
// as it was.
void writeMapPng(const Pixels& map, SculptType type, const std::string& fileName) {
    writeFileBytes(encodeMapPng(map, type), fileName);
}

}  // namespace vorlan::sculpt
