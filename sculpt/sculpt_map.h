// Sculpt maps: the small RGB pictures whose pixels are the vertex positions of
// a grid, read exactly as the virtual world's viewer reads them.
//
// Picture coordinates: pixel (x, y), x from the left, y = 0 the bottom row of
// the picture as it is seen. A channel value c gives the coordinate
// c / 255 - 0.5, red to x, green to y, blue to z.
//
// Grid convention: S rows and T columns of quads, (S + 1) x (T + 1) vertices
// stored row by row, row r = 0..S from the bottom, each from column c = 0 to
// T; vertex (r, c) has the texture coordinate (c / T, r / S).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::sculpt {

// The world's numbers for the types; invert adds 64 and mirror 128.
enum class SculptType { Sphere = 1, Torus = 2, Plane = 3, Cylinder = 4 };

// "sphere", "torus", "plane", "cylinder".
std::string_view typeName(SculptType type);
// A type from its name (any letter case) or its number "1".."4".
std::optional<SculptType> parseType(std::string_view text);
bool wrapsAround(SculptType type);  // column T meets column 0

// The details the viewer draws at, highest first.
inline constexpr int kDetails[] = {32, 16, 8, 6};
inline constexpr int kHighestDetail = 32;
bool isDetail(int detail);

// The largest map written: the limit of the pictures the program reads, so
// every map it writes can be opened again.
inline constexpr int kMaxMapSide = 32768;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr long long kMaxMapPixels = 1LL << 28;
#else
inline constexpr long long kMaxMapPixels = 1LL << 22;  // a fuzz build's picture limit, for the same reason
#endif

// The coordinate a channel value gives in the unit prim: c / 255 - 0.5.
inline float channelCoordinate(std::uint8_t channel) { return static_cast<float>(channel) / 255.0f - 0.5f; }

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A map picture; pixel (x, y) at index y * Width + x, row 0 the bottom row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<Rgb> data;

    Pixels() = default;
    Pixels(int width, int height);  // every pixel black
    Rgb& at(int x, int y) { return data[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    const Rgb& at(int x, int y) const {
        return data[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

struct Grid {
    int s = 0;  // rows of quads
    int t = 0;  // columns of quads
    std::vector<Vec3> positions;  // (S + 1) x (T + 1), row-major from row 0

    Vec3& at(int r, int c) { return positions[index(r, c)]; }
    const Vec3& at(int r, int c) const { return positions[index(r, c)]; }
    std::size_t index(int r, int c) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(t + 1) + static_cast<std::size_t>(c);
    }
};

// The quads of a grid: s rows, t columns. The grid the viewer draws for a map
// is drawnGrid's (sculpt/world_rules.h).
struct GridSize {
    int s = 0;
    int t = 0;
    friend bool operator==(const GridSize&, const GridSize&) = default;
};

struct PixelPosition {
    int x = 0, y = 0;
    friend bool operator==(const PixelPosition&, const PixelPosition&) = default;
};

// The pixel the viewer reads for vertex (r, c) of an S x T grid on a W x H map,
// in single precision as it does, with the pole, seam and edge rules of the type.
PixelPosition samplePixel(int r, int c, GridSize grid, int width, int height, SculptType type, bool mirror,
                          bool invert);

struct ImportOptions {
    SculptType type = SculptType::Sphere;
    bool mirror = false;
    bool invert = false;
    int detail = kHighestDetail;
    Vec3 scale{1, 1, 1};  // per axis, after the colour rule and the mirror
};

// A type found from a map's or a grid's shape, and why.
struct TypeFinding {
    SculptType type = SculptType::Sphere;
    std::string reason;
};

// The grid the viewer makes of the map. Throws vorlan::Error naming `mapName`
// for a map smaller than 2 x 2, one of fewer than 16 pixels (the rule gives it
// no row of quads), or a detail that is none of kDetails.
Grid gridFromPixels(const Pixels& map, const ImportOptions& options, const std::string& mapName);

// Whether opposite edges of the picture meet: the left and right pixel columns
// (or the bottom and top rows) lie no further apart than twice the largest
// step between neighbouring columns (rows) inside the picture. The blend that
// fills the last quad of a wrapped map ends half a step short of the seam,
// and rounding adds a count.
bool leftAndRightMeet(const Pixels& map);
bool bottomAndTopMeet(const Pixels& map);
// Whether pixel row y is all one colour.
bool rowIsOneColour(const Pixels& map, int y);

// The type of a map picture whose type was not stored with it (a wrapped seam
// is not in the picture, so this is a guess), and why:
//  - bottom and top pixel rows each of one colour: sphere (poles);
//  - else the left and right pixel columns lie no further apart than the largest
//    step between neighbouring columns inside the picture: the map wraps around;
//    then the bottom and top rows likewise (against neighbouring rows): torus,
//    otherwise cylinder;
//  - else the left and right edges lie apart, and the bottom and top rows too: plane;
//  - anything else (edges apart left to right but meeting top to bottom, a
//    shape the four types do not make): sphere, the world's default.
TypeFinding guessType(const Pixels& map);

}  // namespace vorlan::sculpt
