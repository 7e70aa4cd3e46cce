// The composited image of a Photoshop file: RGB through stb_image, built here
// with the Photoshop reader alone and private symbols, so the fuzzer sees into
// it; the other colour modes by the small reader below.
//
// Photoshop stores the composited image blended against white where alpha is
// partial; stb_image already takes that white matte out again
// (c = (c - (1 - a) x 255) / a), so its colours are used as they come.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "convert/error.h"
#include "platform/file.h"
#include "preview/pictures/picture_decoders.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PSD
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 32768
#if defined(__clang__)
// stb's matte removal converts floats outside 0..255 to bytes for composites
// that were not blended against white; x86-64 truncates them, which is harmless.
#pragma clang attribute push(__attribute__((no_sanitize("float-cast-overflow"))), apply_to = function)
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb_image.h>
#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#endif

static_assert(STBI_MAX_DIMENSIONS == vorlan::preview::kMaxPictureSide);

namespace vorlan::preview::texture_detail {

namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

std::string readFile(const std::string& path) {
    std::ifstream in(platform::filePath(path), std::ios::binary);
    if (!in) {
        throw openError(path, errno);
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw pictureError(path, "the file cannot be read");
    return bytes;
}

// The channels a composite of another colour mode uses.
struct OtherModeChannels {
    int colour = 1;
    bool hasAlpha = false;
    int used() const { return colour + (hasAlpha ? 1 : 0); }
};

OtherModeChannels checkOtherMode(const std::string& path, const PhotoshopLayout& layout) {
    OtherModeChannels channels;
    if (layout.mode == 4) channels.colour = 4;
    else if (layout.mode != 0 && layout.mode != 1 && layout.mode != 2 && layout.mode != 8)
        throw pictureError(path, "Photoshop colour mode " + std::to_string(layout.mode) + " is not read");
    const int depth = layout.depth;
    if (layout.mode == 0 ? depth != 1 : depth != 8 && depth != 16)
        throw pictureError(path, "Photoshop pictures of " + std::to_string(depth) + " bits a sample in colour mode " +
                                    std::to_string(layout.mode) + " are not read");
    if (layout.channels < channels.colour) throw pictureError(path, "the picture lacks colour channels");
    channels.hasAlpha = layout.channels > channels.colour;
    return channels;
}

// The first `count` channel planes of rows, raw or PackBits; checkPhotoshopData
// has made sure the file holds every row.
std::vector<std::vector<std::uint8_t>> readPlanes(const std::string& path, std::string_view data,
                                                  const PhotoshopLayout& layout, int count, std::size_t rowBytes) {
    const auto height = static_cast<std::size_t>(layout.height);
    std::vector<std::vector<std::uint8_t>> planes(static_cast<std::size_t>(count),
                                                  std::vector<std::uint8_t>(rowBytes * height));
    const auto start = static_cast<std::size_t>(layout.dataOffset);
    if (layout.compression == 0) {
        // An empty picture has no plane storage to copy into.
        for (std::size_t c = 0; c < planes.size() && height * rowBytes != 0; ++c)
            std::memcpy(planes[c].data(), data.data() + start + c * height * rowBytes, height * rowBytes);
        return planes;
    }
    // Run-length, the only other compression checkPhotoshopData lets through.
    const std::size_t rows = height * static_cast<std::size_t>(layout.channels);
    std::size_t rowStart = start + rows * 2;
    for (std::size_t c = 0; c < planes.size(); ++c) {
        for (std::size_t r = 0; r < height; ++r) {
            const std::size_t entry = start + (c * height + r) * 2;
            const std::size_t length =
                (static_cast<unsigned char>(data[entry]) << 8) | static_cast<unsigned char>(data[entry + 1]);
            std::size_t at = 0;
            if (!unpackBits(data.substr(rowStart, length), at, planes[c].data() + r * rowBytes, rowBytes))
                throw pictureError(path, "a run-length row holds more or less than its pixels");
            rowStart += length;
        }
    }
    return planes;
}

// The composite is blended against white; the matte taken out again.
unsigned unblendWhite(unsigned colour, unsigned alpha) {
    if (alpha == 0 || alpha == 255) return colour;
    const int v = (static_cast<int>(colour) - static_cast<int>(255 - alpha)) * 255 / static_cast<int>(alpha);
    return static_cast<unsigned>(std::clamp(v, 0, 255));
}

// The composite of a bitmap, greyscale, duotone, indexed or CMYK file, which
// stb_image does not read (and this platform's GraphicsMagick has no Photoshop
// coder): one plane of rows per channel, raw or PackBits, 8 or 16 bits a
// sample (1 for bitmap). A channel after the colour channels is the alpha.
DecodedPicture decodeOtherModes(const std::string& path, const std::string& bytes, const PhotoshopLayout& layout) {
    const OtherModeChannels channels = checkOtherMode(path, layout);
    const int depth = layout.depth;
    const auto width = static_cast<std::size_t>(layout.width);
    const auto height = static_cast<std::size_t>(layout.height);
    const std::size_t rowBytes = (width * static_cast<std::size_t>(depth) + 7) / 8;
    const std::string_view data(bytes);
    const auto planes = readPlanes(path, data, layout, channels.used(), rowBytes);

    std::string_view palette;
    if (layout.mode == 2) {
        if (layout.colourDataLength < 768) throw pictureError(path, "the indexed picture has no palette");
        palette = data.substr(static_cast<std::size_t>(layout.colourDataOffset), 768);
    }
    auto sample = [&](int channel, std::size_t x, std::size_t y) -> unsigned {
        const std::uint8_t* row = planes[static_cast<std::size_t>(channel)].data() + y * rowBytes;
        if (depth == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
        return depth == 8 ? row[x] : row[x * 2];  // 16 bits: the high byte
    };

    DecodedPicture picture;
    allocatePicture(path, picture, layout.width, layout.height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            unsigned r = 0, g = 0, b = 0;
            switch (layout.mode) {
                case 0: r = g = b = sample(0, x, y) ? 0 : 255; break;  // a set bit is black
                case 2: {
                    const unsigned index = sample(0, x, y);
                    r = static_cast<unsigned char>(palette[index]);
                    g = static_cast<unsigned char>(palette[256 + index]);
                    b = static_cast<unsigned char>(palette[512 + index]);
                    break;
                }
                case 4: {
                    // Ink is stored inverted: 255 is none.
                    const unsigned k = sample(3, x, y);
                    r = sample(0, x, y) * k / 255;
                    g = sample(1, x, y) * k / 255;
                    b = sample(2, x, y) * k / 255;
                    break;
                }
                default: r = g = b = sample(0, x, y);
            }
            const std::size_t i = y * width + x;
            if (channels.hasAlpha) {
                const unsigned a = sample(channels.used() - 1, x, y);
                r = unblendWhite(r, a);
                g = unblendWhite(g, a);
                b = unblendWhite(b, a);
                picture.alpha[i] = static_cast<std::uint8_t>(a);
            }
            std::uint8_t* color = picture.color.data() + i * 4;
            color[0] = static_cast<std::uint8_t>(b);
            color[1] = static_cast<std::uint8_t>(g);
            color[2] = static_cast<std::uint8_t>(r);
        }
    }
    return picture;
}

}  // namespace

DecodedPicture decodePhotoshop(const std::string& path) {
    const PhotoshopLayout layout = checkPhotoshopData(path);
    const std::string bytes = readFile(path);
    // stb_image reads RGB composites only.
    if (layout.known && layout.mode != 3) return decodeOtherModes(path, bytes, layout);
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw pictureError(path, "the file is too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());

    int width = 0;
    int height = 0;
    int components = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &components))
        throw pictureError(path, stbi_failure_reason());
    checkPictureSize(path, width, height);

    // Four channels always: a file without an alpha channel comes back opaque.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &width, &height, &components, 4));
    if (!pixels) throw pictureError(path, stbi_failure_reason());

    DecodedPicture picture;
    allocatePicture(path, picture, width, height);
    for (std::size_t i = 0, n = picture.alpha.size(); i < n; ++i) {
        const stbi_uc* source = pixels.get() + i * 4;
        std::uint8_t* color = picture.color.data() + i * 4;
        color[0] = source[2];
        color[1] = source[1];
        color[2] = source[0];
        picture.alpha[i] = source[3];
    }
    return picture;
}

}  // namespace vorlan::preview::texture_detail
