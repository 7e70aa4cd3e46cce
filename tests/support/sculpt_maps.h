// Sculpt maps made in the tests, each named for the shape it holds. Picture
// coordinates as the sculpt library has them: pixel (x, y), y = 0 the bottom
// row; a channel c is the coordinate c / 255 - 0.5.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sculpt/sculpt_map.h"

namespace vorlan::test {

inline std::uint8_t channelOf(double coordinate) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(127.5 + 255.0 * coordinate), 0L, 255L));
}

// Every pixel one colour: a grid of no surface at all.
inline sculpt::Pixels flatMap(int width, int height) {
    sculpt::Pixels map(width, height);
    for (auto& pixel : map.data) pixel = {128, 128, 128};
    return map;
}

// A sphere of `radius` (unit prim) around the centre in the sphere type's
// layout: column x at longitude 2 pi x / W (column W would be column 0 again),
// row y at latitude pi y / (H - 1) from the bottom pole (row 0) to the top
// pole (row H - 1), so each pole row is one colour.
inline sculpt::Pixels sphereMap(int width, int height, double radius) {
    const double pi = std::acos(-1.0);
    sculpt::Pixels map(width, height);
    for (int y = 0; y < height; ++y) {
        const double latitude = pi * y / (height - 1);
        for (int x = 0; x < width; ++x) {
            const double longitude = 2 * pi * x / width;
            // At the poles the sine is exactly 0, so the row is one point.
            const double ring = (y == 0 || y == height - 1) ? 0.0 : radius * std::sin(latitude);
            map.at(x, y) = {channelOf(ring * std::cos(longitude)), channelOf(ring * std::sin(longitude)),
                            channelOf(-radius * std::cos(latitude))};
        }
    }
    return map;
}

// A flat square: red 4x, green 4y, blue 128. A grid whose last column and row
// read pixel column and row 63 (a plane's edge rule on a 64-pixel side) spans
// 252 / 255 each way.
inline sculpt::Pixels rampMap(int width, int height) {
    sculpt::Pixels map(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.at(x, y) = {static_cast<std::uint8_t>(std::min(4 * x, 255)), static_cast<std::uint8_t>(std::min(4 * y, 255)),
                            128};
    return map;
}

// Four corners of the cube that make a regular tetrahedron (edge sqrt 2),
// chosen by ((x / 2) mod 2, (y / 2) mod 2): (0, 0) is (0, 0, 0), (1, 0) is
// (255, 255, 0), (0, 1) is (255, 0, 255), (1, 1) is (0, 255, 255). A grid whose
// neighbouring vertices read neighbouring 2 x 2 blocks folds every quad into
// two faces of the tetrahedron, sqrt 3 of surface a quad.
inline sculpt::Pixels foldedMap(int width, int height) {
    const sculpt::Rgb corners[2][2] = {{{0, 0, 0}, {255, 0, 255}}, {{255, 255, 0}, {0, 255, 255}}};
    sculpt::Pixels map(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) map.at(x, y) = corners[(x / 2) % 2][(y / 2) % 2];
    return map;
}

}  // namespace vorlan::test
