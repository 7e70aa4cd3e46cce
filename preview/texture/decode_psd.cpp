// The composited image of a Photoshop file through stb_image, built here with
// the Photoshop reader alone and private symbols, so the fuzzer sees into it.
//
// Photoshop stores the composited image blended against white where alpha is
// partial; stb_image already takes that white matte out again
// (c = (c - (1 - a) x 255) / a), so its colours are used as they come.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "convert/error.h"
#include "preview/texture/picture_decoders.h"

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

static_assert(STBI_MAX_DIMENSIONS == vorlan::preview::texture_detail::kMaxPictureSide);

namespace vorlan::preview::texture_detail {

namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        throw FileOpenError("Cannot open file \"" + path + "\". " + std::strerror(error));
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) ThrowPictureError(path, "the file cannot be read");
    return bytes;
}

}  // namespace

DecodedPicture DecodePhotoshop(const std::string& path) {
    const PhotoshopLayout layout = CheckPhotoshopData(path);
    // stb_image reads RGB composites only; GraphicsMagick's coder reads the
    // other colour modes (greyscale, indexed, CMYK, ...).
    if (layout.Known && layout.Mode != 3) return DecodeWithMagick(path, "PSD");
    const std::string bytes = readFile(path);
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) ThrowPictureError(path, "the file is too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());

    int width = 0;
    int height = 0;
    int components = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &components))
        ThrowPictureError(path, stbi_failure_reason());
    CheckPictureSize(path, width, height);

    // Four channels always: a file without an alpha channel comes back opaque.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &width, &height, &components, 4));
    if (!pixels) ThrowPictureError(path, stbi_failure_reason());

    DecodedPicture picture;
    AllocatePicture(path, picture, width, height);
    for (std::size_t i = 0, n = picture.Alpha.size(); i < n; ++i) {
        const stbi_uc* source = pixels.get() + i * 4;
        std::uint8_t* color = picture.Color.data() + i * 4;
        color[0] = source[2];
        color[1] = source[1];
        color[2] = source[0];
        picture.Alpha[i] = source[3];
    }
    return picture;
}

}  // namespace vorlan::preview::texture_detail
