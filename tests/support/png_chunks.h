// Reads a PNG file's chunks and its 8-bit RGB pixels with zlib alone, so tests
// check what the writer put into the file, not what an image library makes of it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sculpt/sculpt_map.h"

namespace vorlan::test {

struct PngChunk {
    std::string kind;
    std::string data;
    bool crcOk = false;
};

inline std::uint32_t readUint32(const std::string& bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Empty when the signature is missing or a chunk runs past the end.
inline std::vector<PngChunk> pngChunks(const std::string& bytes) {
    std::vector<PngChunk> chunks;
    if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return {};
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = readUint32(bytes, at);
        if (at + 12 + length > bytes.size()) return {};
        PngChunk chunk{bytes.substr(at + 4, 4), bytes.substr(at + 8, length)};
        const auto* typed = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        chunk.crcOk = crc32(0, typed, length + 4) == readUint32(bytes, at + 8 + length);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

inline void appendPngChunk(std::string& png, const std::string& kind, const std::string& data) {
    const auto put = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(v >> shift));
    };
    put(static_cast<std::uint32_t>(data.size()));
    const std::string typed = kind + data;
    png += typed;
    put(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A PNG of 8-bit samples: `samples` holds `channels` bytes a pixel, rows from
// the top down; `extra` chunks (kind, data) go between IHDR and IDAT.
inline std::string encodePng(int width, int height, int colourType, int channels, const std::string& samples,
                             const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    std::string header;
    for (const std::uint32_t v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(v >> shift));
    header += std::string{8, static_cast<char>(colourType), 0, 0, 0};
    std::string raw;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y) raw += '\0' + samples.substr(static_cast<std::size_t>(y) * rowBytes, rowBytes);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, "IHDR", header);
    for (const auto& [kind, data] : extra) appendPngChunk(png, kind, data);
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", "");
    return png;
}

// The pixels of an 8-bit RGB PNG without interlace whose rows all use filter
// 0 (what the map writer writes), rows turned bottom-up; 0 x 0 otherwise.
inline sculpt::Pixels pngPixels(const std::string& bytes) {
    std::string header, packed;
    for (const auto& chunk : pngChunks(bytes)) {
        if (chunk.kind == "IHDR") header = chunk.data;
        if (chunk.kind == "IDAT") packed += chunk.data;
    }
    if (header.size() != 13 || header[8] != 8 || header[9] != 2 || header[12] != 0) return {};
    const int width = static_cast<int>(readUint32(header, 0));
    const int height = static_cast<int>(readUint32(header, 4));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    std::string raw(rowBytes * static_cast<std::size_t>(height), '\0');
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return {};
    sculpt::Pixels map(width, height);
    for (int row = 0; row < height; ++row) {
        const char* line = raw.data() + static_cast<std::size_t>(row) * rowBytes;
        if (line[0] != 0) return {};
        for (int x = 0; x < width; ++x)
            map.at(x, height - 1 - row) = {static_cast<std::uint8_t>(line[1 + 3 * x]),
                                           static_cast<std::uint8_t>(line[2 + 3 * x]),
                                           static_cast<std::uint8_t>(line[3 + 3 * x])};
    }
    return map;
}

}  // namespace vorlan::test
