/*
 * Shrinks an 8-bit RGBA image to half its size by averaging each 2x2 block, channel by channel.
 */
#include "preview/render/private/mipmaps.h"

#include <algorithm>
#include <cstddef>

namespace vorlan::preview {

std::vector<std::uint8_t> halveRgba(const std::uint8_t* pixels, int width, int height) {
    // An odd size rounds down, so width 5 gives 2 and the last column is not read; a size of 1
    // stays 1.
    const int halfWidth = std::max(1, width / 2);
    const int halfHeight = std::max(1, height / 2);
    std::vector<std::uint8_t> half(std::size_t(halfWidth) * std::size_t(halfHeight) * 4);
    const std::size_t stride = std::size_t(width) * 4;
    // Along a side of 1 the neighbour offset is 0, so a pixel is averaged with itself rather than
    // read past the edge.
    const std::size_t right = width > 1 ? 4 : 0;
    const std::size_t below = height > 1 ? stride : 0;
    std::uint8_t* out = half.data();
    for (int y = 0; y < halfHeight; ++y) {
        const std::uint8_t* top = pixels + std::size_t(height > 1 ? 2 * y : y) * stride;
        for (int x = 0; x < halfWidth; ++x) {
            const std::uint8_t* a = top + std::size_t(width > 1 ? 2 * x : x) * 4;
            const std::uint8_t* c = a + below;
            for (int k = 0; k < 4; ++k) {
                // Each average rounds halves up: 0, 1 above 0, 0 gives 1 and 0, then 1.
                const unsigned upper = (a[k] + a[k + right] + 1u) >> 1;
                const unsigned lower = (c[k] + c[k + right] + 1u) >> 1;
                *out++ = std::uint8_t((upper + lower + 1u) >> 1);
            }
        }
    }
    return half;
}

}  // namespace vorlan::preview
