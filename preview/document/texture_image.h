// The RGBA texture image that the preview mesh wears: 8 bits a channel,
// red, green, blue, alpha; rows bottom-up (row 0 is the picture's bottom row),
// so texture coordinate (0, 0) is the picture's bottom-left corner.
#pragma once

#include <cstdint>
#include <vector>

namespace vorlan::preview {

struct TextureImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // Width * Height * 4 bytes, no padding between rows

    const std::uint8_t* pixel(std::int32_t column, std::int32_t row) const {
        return pixels.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)) * 4;
    }
};

}  // namespace vorlan::preview
