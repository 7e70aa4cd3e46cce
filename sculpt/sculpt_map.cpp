/*
 * Translates sculpt pictures into grids of vertices. mapGridSize settles how many quads a picture
 * yields, samplePixel finds the pixel a vertex is read from, and gridFromPixels runs the two over
 * a whole picture to turn colours into scaled positions. The type steers only what happens at the
 * picture's edges and poles, so guessType works the other way and judges the type from how
 * opposite edges compare. Pixel row 0 is the bottom of the picture throughout.
 */
#include "sculpt/sculpt_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "convert/error.h"

namespace vorlan::sculpt {

namespace {

// Changes ASCII letters alone, so the result does not depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The bytes widen to int before subtracting, so a difference may be negative and needs abs.
int channelDistance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

bool oneColour(const Pixels& map, int y) {
    for (int x = 1; x < map.width; ++x)
        if (!(map.at(x, y) == map.at(0, y))) return false;
    return true;
}

// The largest channel difference between pixels `step` apart along x (or y)
// inside the picture, and between the two opposite edges.
struct EdgeMeasure {
    int inner = 0;
    int edge = 0;
};

// inner is the picture's own steepest step between neighbours, which edgesMeet takes as the scale
// for the edge: with inner 5, edges 10 apart meet and edges 11 apart do not.
EdgeMeasure measureColumns(const Pixels& map) {
    EdgeMeasure m;
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x + 1 < map.width; ++x) m.inner = std::max(m.inner, channelDistance(map.at(x, y), map.at(x + 1, y)));
        m.edge = std::max(m.edge, channelDistance(map.at(0, y), map.at(map.width - 1, y)));
    }
    return m;
}

EdgeMeasure measureRows(const Pixels& map) {
    EdgeMeasure m;
    for (int x = 0; x < map.width; ++x) {
        for (int y = 0; y + 1 < map.height; ++y) m.inner = std::max(m.inner, channelDistance(map.at(x, y), map.at(x, y + 1)));
        m.edge = std::max(m.edge, channelDistance(map.at(x, 0), map.at(x, map.height - 1)));
    }
    return m;
}

// Opposite edges meet when they lie no further apart than two of the largest
// neighbour steps: the blend that fills the last quad of a wrapped map ends
// half a step short of the seam, and rounding adds a count.
bool edgesMeet(const EdgeMeasure& m) { return m.edge <= 2 * m.inner; }

}  // namespace

std::string_view typeName(SculptType type) {
    switch (type) {
        case SculptType::Sphere: return "sphere";
        case SculptType::Torus: return "torus";
        case SculptType::Plane: return "plane";
        case SculptType::Cylinder: return "cylinder";
    }
    return "sphere";
}

// Takes the name in upper or lower case, or the type's number as one digit, so "Torus" and "2"
// both give a torus; other text, the empty one included, gives nullopt.
std::optional<SculptType> parseType(std::string_view text) {
    for (const auto type : {SculptType::Sphere, SculptType::Torus, SculptType::Plane, SculptType::Cylinder}) {
        if (sameWord(text, typeName(type))) return type;
        if (text.size() == 1 && text[0] - '0' == static_cast<int>(type)) return type;
    }
    return std::nullopt;
}

bool wrapsAround(SculptType type) { return type != SculptType::Plane; }

bool isDetail(int detail) { return std::find(std::begin(kDetails), std::end(kDetails), detail) != std::end(kDetails); }

Pixels::Pixels(int width, int height)
    : width(width), height(height), data(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

// The vertex budget is the smaller of detail squared and a quarter of the pixels, shared out by
// the picture's proportions. s is computed again at the end because raising t to 4 could exceed
// the budget: 4 x 256 pixels at detail 32 give 256 vertices, s 128 and t 2, then t 4 and s 64.
GridSize mapGridSize(int width, int height, int detail) {
    const int lodMax = detail * detail;
    const int mapMax = static_cast<int>(static_cast<long long>(width) * height / 4);
    const int vertices = mapMax > 0 ? std::min(lodMax, mapMax) : lodMax;
    const float ratio = (width == 0 || height == 0) ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
    int s = static_cast<int>(std::sqrt(static_cast<float>(vertices) / ratio));
    s = std::max(s, 4);
    int t = vertices / s;
    t = std::max(t, 4);
    s = vertices / t;
    return {s, t};
}

PixelPosition samplePixel(int r, int c, GridSize grid, int width, int height, SculptType type, bool mirror,
                          bool invert) {
    // Reversing the columns turns the faces round. Mirroring also negates x in gridFromPixels,
    // which turns them once more, so a mirrored grid keeps its facing and invert alone decides it.
    const int cc = (mirror != invert) ? grid.t - c : c;
    // Single precision, truncated, exactly as the viewer computes it.
    const float fx = static_cast<float>(cc) / static_cast<float>(grid.t) * static_cast<float>(width);
    const float fy = static_cast<float>(r) / static_cast<float>(grid.s) * static_cast<float>(height);
    auto x = static_cast<unsigned>(fx);
    auto y = static_cast<unsigned>(fy);
    const auto w = static_cast<unsigned>(width);
    const auto h = static_cast<unsigned>(height);
    // A sphere's pole rows are read at one middle pixel, whatever the column. Line ends that fall
    // one past the picture are brought back below: on 64 x 64 pixels, (64, 64) becomes (0, 0) for
    // a torus and (63, 63) for a plane.
    if (y == 0 && type == SculptType::Sphere) x = w / 2;
    if (y == h) {
        y = type == SculptType::Torus ? 0 : h - 1;
        if (type == SculptType::Sphere) x = w / 2;
    }
    if (x == w) x = wrapsAround(type) ? 0 : w - 1;
    return {static_cast<int>(x), static_cast<int>(y)};
}

Grid gridFromPixels(const Pixels& map, const ImportOptions& options, const std::string& mapName) {
    if (map.width < 2 || map.height < 2)
        throw sculptMapError(mapName, "a map needs at least 2 x 2 pixels, this one has " +
                    std::to_string(map.width) + " x " + std::to_string(map.height));
    if (map.data.size() != static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height))
        throw sculptMapError(mapName, "the pixels do not fill the picture");
    if (!isDetail(options.detail))
        throw sculptMapError(mapName, "the detail must be 32, 16, 8 or 6, not " +
                    std::to_string(options.detail));

    const GridSize size = mapGridSize(map.width, map.height, options.detail);
    // Fewer than 16 pixels make fewer than 4 vertices, which the rule turns into no row.
    if (size.s < 1 || size.t < 1)
        throw sculptMapError(mapName, "a map of " + std::to_string(map.width) + " x " +
                    std::to_string(map.height) + " pixels makes no row of quads");
    Grid grid;
    grid.s = size.s;
    grid.t = size.t;
    grid.positions.resize(static_cast<std::size_t>(size.s + 1) * static_cast<std::size_t>(size.t + 1));
    // Colour 0 maps to -0.5 and 255 to 0.5, so a full-range map fills a box of side 1 around the
    // origin before scaling.
    const auto coordinate = [](std::uint8_t c) { return static_cast<float>(c) / 255.0f - 0.5f; };
    for (int r = 0; r <= size.s; ++r) {
        for (int c = 0; c <= size.t; ++c) {
            const auto at = samplePixel(r, c, size, map.width, map.height, options.type, options.mirror, options.invert);
            const Rgb colour = map.at(at.x, at.y);
            float x = coordinate(colour.r);
            if (options.mirror) x = -x;
            grid.at(r, c) = {x * options.scale.x, coordinate(colour.g) * options.scale.y,
                             coordinate(colour.b) * options.scale.z};
        }
    }
    return grid;
}

TypeFinding guessType(const Pixels& map) {
    if (map.width < 1 || map.height < 1) return {SculptType::Sphere, "an empty picture: sphere, the world's default"};
    // Poles are tested first, because a sphere's left and right edges meet too and it could pass
    // for a cylinder.
    if (oneColour(map, 0) && oneColour(map, map.height - 1))
        return {SculptType::Sphere, "the bottom and top pixel rows are each one colour (poles)"};
    const bool columnsMeet = edgesMeet(measureColumns(map));
    const bool rowsMeet = edgesMeet(measureRows(map));
    if (columnsMeet && rowsMeet)
        return {SculptType::Torus, "the left and right edges meet, and so do the bottom and top"};
    if (columnsMeet) return {SculptType::Cylinder, "the left and right edges meet, the bottom and top do not"};
    if (!rowsMeet) return {SculptType::Plane, "no edge meets its opposite"};
    return {SculptType::Sphere, "no type fits the edges: sphere, the world's default"};
}

}  // namespace vorlan::sculpt
