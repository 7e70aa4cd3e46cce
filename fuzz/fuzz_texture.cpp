// loadTextureFile on random bytes under each supported extension, through the
// real decoders. The first byte picks the extension, the rest is the file.
// Only vorlan::Error may come out; a crash, a hang or an allocation past the
// picture limit is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "convert/error.h"
#include "preview/document/texture_pipeline.h"
#include "preview/pictures/picture_decoders.h"

namespace {

// One row per decoder, plus the aliases that reach a decoder differently.
constexpr const char* kExtensions[] = {
    "png", "gif", "jpg", "tif", "bmp", "ico", "cur", "ppm", "pgm", "pbm", "wbmp", "tga",
    "pcx", "dcx", "dcm", "wmf", "jp2", "j2k", "nef", "cr2", "psd", "pxm", "rle", "raw",
};
constexpr std::size_t kExtensionCount = sizeof(kExtensions) / sizeof(kExtensions[0]);

std::string fuzzPath(const char* extension) {
    static const std::string base =
        (std::filesystem::temp_directory_path() / ("vorlan-fuzz-texture-" + std::to_string(::getpid()))).string();
    return base + "." + extension;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string path = fuzzPath(kExtensions[data[0] % kExtensionCount]);
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 0;
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    vorlan::preview::ColorPlane color;
    vorlan::preview::AlphaPlane alpha;
    try {
        vorlan::preview::loadTextureFile(vorlan::preview::pictureDecoders(), path, color, alpha);
        if (color.pixels.size() != static_cast<std::size_t>(color.width) * static_cast<std::size_t>(color.height) * 4 ||
            alpha.pixels.size() != static_cast<std::size_t>(alpha.width) * static_cast<std::size_t>(alpha.height) ||
            color.width != alpha.width || color.height != alpha.height)
            __builtin_trap();
    } catch (const vorlan::Error&) {
    }
    std::remove(path.c_str());
    return 0;
}
