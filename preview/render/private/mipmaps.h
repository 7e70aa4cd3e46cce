// The texture's smaller levels for a picture whose sides are powers of two.
// A software OpenGL builds them with GenerateMipmap through its blit
// pipeline, whose shaders it compiles on every start: that alone cost more
// than the rest of a thumbnail's drawing. Built here instead, they come out
// the same as Mesa's software rasteriser makes them (see halveRgba).
#pragma once

#include <cstdint>
#include <vector>

namespace vorlan::preview {

inline bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The next level of an RGBA picture of width x height (4 bytes a pixel, rows
// packed), max(1, width / 2) x max(1, height / 2). Each channel is the 2 x 2
// block's mean as a bilinear sample halfway between the texels gives it:
// each row's pair averaged, rounding halves up, then the two rows' averages
// likewise. A side of 1 pairs each texel with itself.
std::vector<std::uint8_t> halveRgba(const std::uint8_t* pixels, int width, int height);

}  // namespace vorlan::preview
