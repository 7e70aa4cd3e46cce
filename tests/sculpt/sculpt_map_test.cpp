// The viewer's reading of a sculpt map: grid sizes, which pixel each vertex
// reads (worked out by hand for small maps, every vertex, poles and seams
// included), the colour rule with mirror, invert and scale, and the type guess
// for maps that carry no type.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "convert/error.h"
#include "sculpt/sculpt_map.h"

namespace vorlan::sculpt {
namespace {

// Pins how a sculpt map's size and detail become a grid of S by T quads, which pixel each vertex
// then reads, and how that pixel's colour becomes a position. The larger tests pair a map whose
// colours encode their own coordinates with a table of expected pixels, so a wrong read shows up
// as a wrong position. The grid sizes tested first carry through the rest, because a vertex's row
// and column pick a pixel only relative to S and T. Refused maps, type names and the guess from
// the picture's edges are checked afterwards, each from its own table. The cases are filled in by
// position, so the order of the fields in each struct matters.
TEST(MapGridSize, TheViewersIntegerSteps) {
    // The rows agree with these steps: take the smaller of detail squared and a quarter of the
    // pixel count as the vertex budget, let S be the root of budget over width / height, let T be
    // budget / S, then take S again as budget / T, with S and T raised to 4 before they are used
    // as divisors. For 32 x 32 at detail 32 the budget is 256, so S = 16 and T = 256 / 16 = 16.
    // The final S has no lower limit, which is how 1 and 0 can come out.
    struct Case {
        // All five are ints, so swapping s and t in a row still compiles. S counts rows of quads
        // up the map and T counts columns across it: the tall 32 x 128 map has s = 64 and t = 16.
        int width, height, detail, s, t;
    } const cases[] = {
        {64, 64, 32, 32, 32},
        {32, 32, 32, 16, 16},
        {128, 128, 32, 32, 32},  // the detail caps the grid
        {32, 128, 32, 64, 16},   // 1024 vertices over a ratio of 1/4
        {8, 8, 32, 4, 4},
        {4, 16, 32, 4, 4},       // S = 8, T = 2 raised to 4, S = 16 / 4
        {16, 16, 32, 8, 8},
        {16, 16, 6, 6, 6},       // 36 vertices at detail 6
        {8, 32, 32, 16, 4},
        {8, 32, 6, 9, 4},        // S = 12, T = 3 raised to 4, S = 36 / 4
        {64, 64, 16, 16, 16},
        {64, 64, 8, 8, 8},
        {64, 64, 6, 6, 6},
        {4, 4, 32, 1, 4},        // 4 vertices: S = 4, T = 1 raised to 4, S = 4 / 4
        {2, 2, 32, 0, 4},        // 1 vertex: no row of quads at all
        {0, 0, 32, 32, 32},      // no pixels: the detail alone, ratio 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " detail " + std::to_string(c.detail));
        const GridSize size = mapGridSize(c.width, c.height, c.detail);
        // EXPECT rather than ASSERT, so one wrong size does not hide the cases after it.
        EXPECT_EQ(size.s, c.s);
        EXPECT_EQ(size.t, c.t);
    }
}

// A map whose pixel (x, y) says where it is: R = 8x, G = 8y, B = 37 + 7x + 3y.
Pixels tellingMap(int width, int height) {
    // Each channel must stay within a byte, as the expected values are worked out without
    // wrapping. 8x and 8y hold up to coordinate 31, which is the top row of the 32-pixel-high maps
    // (248), and blue peaks at 37 + 105 + 45 = 187 on the 16 x 16 map. A side above 32 would wrap
    // in the casts and no longer match.
    Pixels map(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.at(x, y) = {static_cast<std::uint8_t>(8 * x), static_cast<std::uint8_t>(8 * y),
                            static_cast<std::uint8_t>(37 + 7 * x + 3 * y)};
    return map;
}

// Maps 0 to -0.5 and 255 to 0.5; channel 48 gives about -0.3118. The results are compared with
// EXPECT_EQ and not with a tolerance, so the division and subtraction stay in single precision.
float coordinate(int channel) { return static_cast<float>(channel) / 255.0f - 0.5f; }

// "x,y x,y ... | x,y ..." rows from r = 0 up, each from c = 0 to T.
std::vector<std::vector<PixelPosition>> parsePixels(const std::string& text) {
    // Starts with one open row because the text has no bar before its first row. Four bars
    // therefore give five rows, which is S + 1 for S = 4.
    std::vector<std::vector<PixelPosition>> rows(1);
    std::istringstream in(text);
    std::string token;
    // Splitting is on white space alone, so each bar needs a space on both sides. The table's
    // string pieces end in a bar and a space for this reason: the compiler joins them into one
    // string with nothing added between them.
    while (in >> token) {
        if (token == "|") {
            rows.emplace_back();
            continue;
        }
        // The part before the comma is x and the part after it is y, so "0,12" becomes column 0,
        // row 12. std::stoi throws on text that does not start with a number, which makes a badly
        // typed table fail the test.
        const auto comma = token.find(',');
        rows.back().push_back({std::stoi(token.substr(0, comma)), std::stoi(token.substr(comma + 1))});
    }
    return rows;
}

TEST(GridFromPixels, EveryVertexReadsTheHandWorkedPixel) {
    // The pixels text must hold s + 1 rows of t + 1 entries, since a grid of quads has one more
    // vertex than quads each way. Mirror and invert each reverse the columns, so their tables are
    // alike and setting both gives the plain table again. The reversal comes before the column is
    // turned into a pixel: on the mirrored 4 x 16 plane, column 0 counts as column 4, lands on
    // pixel 4 and is held at 3, while column 1 counts as column 3 and also reads pixel 3.
    struct Case {
        int width, height, detail;
        SculptType type;
        bool mirror, invert;
        int s, t;
        const char* pixels;  // the pixel each vertex reads
    } const cases[] = {
        // 8 x 8 at detail 32: 4 x 4 quads, columns and rows at 0, 2, 4, 6, 8.
        // Sphere: rows 0 and 4 are the poles at x = 4; column 4 wraps to 0.
        {8, 8, 32, SculptType::Sphere, false, false, 4, 4,
         "4,0 4,0 4,0 4,0 4,0 | "
         "0,2 2,2 4,2 6,2 0,2 | "
         "0,4 2,4 4,4 6,4 0,4 | "
         "0,6 2,6 4,6 6,6 0,6 | "
         "4,7 4,7 4,7 4,7 4,7"},
        {8, 8, 32, SculptType::Sphere, true, false, 4, 4,
         "4,0 4,0 4,0 4,0 4,0 | "
         "0,2 6,2 4,2 2,2 0,2 | "
         "0,4 6,4 4,4 2,4 0,4 | "
         "0,6 6,6 4,6 2,6 0,6 | "
         "4,7 4,7 4,7 4,7 4,7"},
        {8, 8, 32, SculptType::Sphere, false, true, 4, 4,
         "4,0 4,0 4,0 4,0 4,0 | "
         "0,2 6,2 4,2 2,2 0,2 | "
         "0,4 6,4 4,4 2,4 0,4 | "
         "0,6 6,6 4,6 2,6 0,6 | "
         "4,7 4,7 4,7 4,7 4,7"},
        {8, 8, 32, SculptType::Sphere, true, true, 4, 4,
         "4,0 4,0 4,0 4,0 4,0 | "
         "0,2 2,2 4,2 6,2 0,2 | "
         "0,4 2,4 4,4 6,4 0,4 | "
         "0,6 2,6 4,6 6,6 0,6 | "
         "4,7 4,7 4,7 4,7 4,7"},
        // Torus: column 4 and row 4 wrap to 0.
        {8, 8, 32, SculptType::Torus, false, false, 4, 4,
         "0,0 2,0 4,0 6,0 0,0 | "
         "0,2 2,2 4,2 6,2 0,2 | "
         "0,4 2,4 4,4 6,4 0,4 | "
         "0,6 2,6 4,6 6,6 0,6 | "
         "0,0 2,0 4,0 6,0 0,0"},
        {8, 8, 32, SculptType::Torus, true, false, 4, 4,
         "0,0 6,0 4,0 2,0 0,0 | "
         "0,2 6,2 4,2 2,2 0,2 | "
         "0,4 6,4 4,4 2,4 0,4 | "
         "0,6 6,6 4,6 2,6 0,6 | "
         "0,0 6,0 4,0 2,0 0,0"},
        {8, 8, 32, SculptType::Torus, false, true, 4, 4,
         "0,0 6,0 4,0 2,0 0,0 | "
         "0,2 6,2 4,2 2,2 0,2 | "
         "0,4 6,4 4,4 2,4 0,4 | "
         "0,6 6,6 4,6 2,6 0,6 | "
         "0,0 6,0 4,0 2,0 0,0"},
        {8, 8, 32, SculptType::Torus, true, true, 4, 4,
         "0,0 2,0 4,0 6,0 0,0 | "
         "0,2 2,2 4,2 6,2 0,2 | "
         "0,4 2,4 4,4 6,4 0,4 | "
         "0,6 2,6 4,6 6,6 0,6 | "
         "0,0 2,0 4,0 6,0 0,0"},
        // Plane: column 4 and row 4 stay on the last pixel, 7.
        {8, 8, 32, SculptType::Plane, false, false, 4, 4,
         "0,0 2,0 4,0 6,0 7,0 | "
         "0,2 2,2 4,2 6,2 7,2 | "
         "0,4 2,4 4,4 6,4 7,4 | "
         "0,6 2,6 4,6 6,6 7,6 | "
         "0,7 2,7 4,7 6,7 7,7"},
        {8, 8, 32, SculptType::Plane, true, false, 4, 4,
         "7,0 6,0 4,0 2,0 0,0 | "
         "7,2 6,2 4,2 2,2 0,2 | "
         "7,4 6,4 4,4 2,4 0,4 | "
         "7,6 6,6 4,6 2,6 0,6 | "
         "7,7 6,7 4,7 2,7 0,7"},
        {8, 8, 32, SculptType::Plane, false, true, 4, 4,
         "7,0 6,0 4,0 2,0 0,0 | "
         "7,2 6,2 4,2 2,2 0,2 | "
         "7,4 6,4 4,4 2,4 0,4 | "
         "7,6 6,6 4,6 2,6 0,6 | "
         "7,7 6,7 4,7 2,7 0,7"},
        {8, 8, 32, SculptType::Plane, true, true, 4, 4,
         "0,0 2,0 4,0 6,0 7,0 | "
         "0,2 2,2 4,2 6,2 7,2 | "
         "0,4 2,4 4,4 6,4 7,4 | "
         "0,6 2,6 4,6 6,6 7,6 | "
         "0,7 2,7 4,7 6,7 7,7"},
        // Cylinder: column 4 wraps, row 4 stays on the last pixel.
        {8, 8, 32, SculptType::Cylinder, false, false, 4, 4,
         "0,0 2,0 4,0 6,0 0,0 | "
         "0,2 2,2 4,2 6,2 0,2 | "
         "0,4 2,4 4,4 6,4 0,4 | "
         "0,6 2,6 4,6 6,6 0,6 | "
         "0,7 2,7 4,7 6,7 0,7"},
        {8, 8, 32, SculptType::Cylinder, true, false, 4, 4,
         "0,0 6,0 4,0 2,0 0,0 | "
         "0,2 6,2 4,2 2,2 0,2 | "
         "0,4 6,4 4,4 2,4 0,4 | "
         "0,6 6,6 4,6 2,6 0,6 | "
         "0,7 6,7 4,7 2,7 0,7"},
        {8, 8, 32, SculptType::Cylinder, false, true, 4, 4,
         "0,0 6,0 4,0 2,0 0,0 | "
         "0,2 6,2 4,2 2,2 0,2 | "
         "0,4 6,4 4,4 2,4 0,4 | "
         "0,6 6,6 4,6 2,6 0,6 | "
         "0,7 6,7 4,7 2,7 0,7"},
        {8, 8, 32, SculptType::Cylinder, true, true, 4, 4,
         "0,0 2,0 4,0 6,0 0,0 | "
         "0,2 2,2 4,2 6,2 0,2 | "
         "0,4 2,4 4,4 6,4 0,4 | "
         "0,6 2,6 4,6 6,6 0,6 | "
         "0,7 2,7 4,7 6,7 0,7"},
        // 4 x 16 at detail 32: 4 x 4 quads, columns 0..4, rows at 0, 4, 8, 12, 16.
        {4, 16, 32, SculptType::Sphere, false, false, 4, 4,
         "2,0 2,0 2,0 2,0 2,0 | "
         "0,4 1,4 2,4 3,4 0,4 | "
         "0,8 1,8 2,8 3,8 0,8 | "
         "0,12 1,12 2,12 3,12 0,12 | "
         "2,15 2,15 2,15 2,15 2,15"},
        {4, 16, 32, SculptType::Torus, false, false, 4, 4,
         "0,0 1,0 2,0 3,0 0,0 | "
         "0,4 1,4 2,4 3,4 0,4 | "
         "0,8 1,8 2,8 3,8 0,8 | "
         "0,12 1,12 2,12 3,12 0,12 | "
         "0,0 1,0 2,0 3,0 0,0"},
        {4, 16, 32, SculptType::Plane, false, false, 4, 4,
         "0,0 1,0 2,0 3,0 3,0 | "
         "0,4 1,4 2,4 3,4 3,4 | "
         "0,8 1,8 2,8 3,8 3,8 | "
         "0,12 1,12 2,12 3,12 3,12 | "
         "0,15 1,15 2,15 3,15 3,15"},
        {4, 16, 32, SculptType::Cylinder, false, false, 4, 4,
         "0,0 1,0 2,0 3,0 0,0 | "
         "0,4 1,4 2,4 3,4 0,4 | "
         "0,8 1,8 2,8 3,8 0,8 | "
         "0,12 1,12 2,12 3,12 0,12 | "
         "0,15 1,15 2,15 3,15 0,15"},
        {4, 16, 32, SculptType::Plane, true, false, 4, 4,
         "3,0 3,0 2,0 1,0 0,0 | "
         "3,4 3,4 2,4 1,4 0,4 | "
         "3,8 3,8 2,8 1,8 0,8 | "
         "3,12 3,12 2,12 1,12 0,12 | "
         "3,15 3,15 2,15 1,15 0,15"},
        // 16 x 16 at detail 6: 6 x 6 quads; c / 6 * 16 in single precision
        // truncates to 0, 2, 5, 8, 10, 13, 16.
        {16, 16, 6, SculptType::Sphere, false, false, 6, 6,
         "8,0 8,0 8,0 8,0 8,0 8,0 8,0 | "
         "0,2 2,2 5,2 8,2 10,2 13,2 0,2 | "
         "0,5 2,5 5,5 8,5 10,5 13,5 0,5 | "
         "0,8 2,8 5,8 8,8 10,8 13,8 0,8 | "
         "0,10 2,10 5,10 8,10 10,10 13,10 0,10 | "
         "0,13 2,13 5,13 8,13 10,13 13,13 0,13 | "
         "8,15 8,15 8,15 8,15 8,15 8,15 8,15"},
        {16, 16, 6, SculptType::Torus, false, false, 6, 6,
         "0,0 2,0 5,0 8,0 10,0 13,0 0,0 | "
         "0,2 2,2 5,2 8,2 10,2 13,2 0,2 | "
         "0,5 2,5 5,5 8,5 10,5 13,5 0,5 | "
         "0,8 2,8 5,8 8,8 10,8 13,8 0,8 | "
         "0,10 2,10 5,10 8,10 10,10 13,10 0,10 | "
         "0,13 2,13 5,13 8,13 10,13 13,13 0,13 | "
         "0,0 2,0 5,0 8,0 10,0 13,0 0,0"},
        {16, 16, 6, SculptType::Plane, false, false, 6, 6,
         "0,0 2,0 5,0 8,0 10,0 13,0 15,0 | "
         "0,2 2,2 5,2 8,2 10,2 13,2 15,2 | "
         "0,5 2,5 5,5 8,5 10,5 13,5 15,5 | "
         "0,8 2,8 5,8 8,8 10,8 13,8 15,8 | "
         "0,10 2,10 5,10 8,10 10,10 13,10 15,10 | "
         "0,13 2,13 5,13 8,13 10,13 13,13 15,13 | "
         "0,15 2,15 5,15 8,15 10,15 13,15 15,15"},
        {16, 16, 6, SculptType::Cylinder, false, false, 6, 6,
         "0,0 2,0 5,0 8,0 10,0 13,0 0,0 | "
         "0,2 2,2 5,2 8,2 10,2 13,2 0,2 | "
         "0,5 2,5 5,5 8,5 10,5 13,5 0,5 | "
         "0,8 2,8 5,8 8,8 10,8 13,8 0,8 | "
         "0,10 2,10 5,10 8,10 10,10 13,10 0,10 | "
         "0,13 2,13 5,13 8,13 10,13 13,13 0,13 | "
         "0,15 2,15 5,15 8,15 10,15 13,15 0,15"},
        {16, 16, 6, SculptType::Sphere, false, true, 6, 6,
         "8,0 8,0 8,0 8,0 8,0 8,0 8,0 | "
         "0,2 13,2 10,2 8,2 5,2 2,2 0,2 | "
         "0,5 13,5 10,5 8,5 5,5 2,5 0,5 | "
         "0,8 13,8 10,8 8,8 5,8 2,8 0,8 | "
         "0,10 13,10 10,10 8,10 5,10 2,10 0,10 | "
         "0,13 13,13 10,13 8,13 5,13 2,13 0,13 | "
         "8,15 8,15 8,15 8,15 8,15 8,15 8,15"},
        // The same map at detail 32: 8 x 8 quads, every second pixel.
        {16, 16, 32, SculptType::Sphere, false, false, 8, 8,
         "8,0 8,0 8,0 8,0 8,0 8,0 8,0 8,0 8,0 | "
         "0,2 2,2 4,2 6,2 8,2 10,2 12,2 14,2 0,2 | "
         "0,4 2,4 4,4 6,4 8,4 10,4 12,4 14,4 0,4 | "
         "0,6 2,6 4,6 6,6 8,6 10,6 12,6 14,6 0,6 | "
         "0,8 2,8 4,8 6,8 8,8 10,8 12,8 14,8 0,8 | "
         "0,10 2,10 4,10 6,10 8,10 10,10 12,10 14,10 0,10 | "
         "0,12 2,12 4,12 6,12 8,12 10,12 12,12 14,12 0,12 | "
         "0,14 2,14 4,14 6,14 8,14 10,14 12,14 14,14 0,14 | "
         "8,15 8,15 8,15 8,15 8,15 8,15 8,15 8,15 8,15"},
        // 8 x 32 at detail 6: 4 columns, 9 rows; r / 9 * 32 truncates to
        // 0, 3, 7, 10, 14, 17, 21, 24, 28, 32.
        {8, 32, 6, SculptType::Sphere, false, false, 9, 4,
         "4,0 4,0 4,0 4,0 4,0 | "
         "0,3 2,3 4,3 6,3 0,3 | "
         "0,7 2,7 4,7 6,7 0,7 | "
         "0,10 2,10 4,10 6,10 0,10 | "
         "0,14 2,14 4,14 6,14 0,14 | "
         "0,17 2,17 4,17 6,17 0,17 | "
         "0,21 2,21 4,21 6,21 0,21 | "
         "0,24 2,24 4,24 6,24 0,24 | "
         "0,28 2,28 4,28 6,28 0,28 | "
         "4,31 4,31 4,31 4,31 4,31"},
        {8, 32, 6, SculptType::Torus, false, false, 9, 4,
         "0,0 2,0 4,0 6,0 0,0 | "
         "0,3 2,3 4,3 6,3 0,3 | "
         "0,7 2,7 4,7 6,7 0,7 | "
         "0,10 2,10 4,10 6,10 0,10 | "
         "0,14 2,14 4,14 6,14 0,14 | "
         "0,17 2,17 4,17 6,17 0,17 | "
         "0,21 2,21 4,21 6,21 0,21 | "
         "0,24 2,24 4,24 6,24 0,24 | "
         "0,28 2,28 4,28 6,28 0,28 | "
         "0,0 2,0 4,0 6,0 0,0"},
        {8, 32, 6, SculptType::Plane, false, false, 9, 4,
         "0,0 2,0 4,0 6,0 7,0 | "
         "0,3 2,3 4,3 6,3 7,3 | "
         "0,7 2,7 4,7 6,7 7,7 | "
         "0,10 2,10 4,10 6,10 7,10 | "
         "0,14 2,14 4,14 6,14 7,14 | "
         "0,17 2,17 4,17 6,17 7,17 | "
         "0,21 2,21 4,21 6,21 7,21 | "
         "0,24 2,24 4,24 6,24 7,24 | "
         "0,28 2,28 4,28 6,28 7,28 | "
         "0,31 2,31 4,31 6,31 7,31"},
        {8, 32, 6, SculptType::Cylinder, false, false, 9, 4,
         "0,0 2,0 4,0 6,0 0,0 | "
         "0,3 2,3 4,3 6,3 0,3 | "
         "0,7 2,7 4,7 6,7 0,7 | "
         "0,10 2,10 4,10 6,10 0,10 | "
         "0,14 2,14 4,14 6,14 0,14 | "
         "0,17 2,17 4,17 6,17 0,17 | "
         "0,21 2,21 4,21 6,21 0,21 | "
         "0,24 2,24 4,24 6,24 0,24 | "
         "0,28 2,28 4,28 6,28 0,28 | "
         "0,31 2,31 4,31 6,31 0,31"},
        {8, 32, 6, SculptType::Cylinder, true, true, 9, 4,
         "0,0 2,0 4,0 6,0 0,0 | "
         "0,3 2,3 4,3 6,3 0,3 | "
         "0,7 2,7 4,7 6,7 0,7 | "
         "0,10 2,10 4,10 6,10 0,10 | "
         "0,14 2,14 4,14 6,14 0,14 | "
         "0,17 2,17 4,17 6,17 0,17 | "
         "0,21 2,21 4,21 6,21 0,21 | "
         "0,24 2,24 4,24 6,24 0,24 | "
         "0,28 2,28 4,28 6,28 0,28 | "
         "0,31 2,31 4,31 6,31 0,31"},
        {8, 32, 32, SculptType::Plane, false, false, 16, 4,
         "0,0 2,0 4,0 6,0 7,0 | "
         "0,2 2,2 4,2 6,2 7,2 | "
         "0,4 2,4 4,4 6,4 7,4 | "
         "0,6 2,6 4,6 6,6 7,6 | "
        // 8 x 32 at detail 32: 16 rows, every second pixel.
         "0,8 2,8 4,8 6,8 7,8 | "
         "0,10 2,10 4,10 6,10 7,10 | "
         "0,12 2,12 4,12 6,12 7,12 | "
         "0,14 2,14 4,14 6,14 7,14 | "
         "0,16 2,16 4,16 6,16 7,16 | "
         "0,18 2,18 4,18 6,18 7,18 | "
         "0,20 2,20 4,20 6,20 7,20 | "
         "0,22 2,22 4,22 6,22 7,22 | "
         "0,24 2,24 4,24 6,24 7,24 | "
         "0,26 2,26 4,26 6,26 7,26 | "
         "0,28 2,28 4,28 6,28 7,28 | "
         "0,30 2,30 4,30 6,30 7,30 | "
         "0,31 2,31 4,31 6,31 7,31"},
    };
    for (const auto& c : cases) {
        // The trace names size, detail, type and flags, because many cases share the same map and
        // grid and a failing vertex alone would not tell them apart.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " detail " + std::to_string(c.detail) +
                     " " + std::string(typeName(c.type)) + (c.mirror ? " mirror" : "") + (c.invert ? " invert" : ""));
        const Pixels map = tellingMap(c.width, c.height);
        // The scale is left at its default, and the expected positions below rely on that default
        // changing nothing.
        ImportOptions options;
        options.type = c.type;
        options.mirror = c.mirror;
        options.invert = c.invert;
        options.detail = c.detail;
        const Grid grid = gridFromPixels(map, options, "hand.png");
        // These sizes are ASSERTs because the loops below use the table's s and t as indexes into
        // the grid. A mismatch ends the whole test here, before a vertex outside the grid is asked
        // for.
        ASSERT_EQ(grid.s, c.s);
        ASSERT_EQ(grid.t, c.t);
        // Vertices on a seam or pole are stored once per row and column, not shared: 4 x 4 quads
        // give 25 positions, even on a sphere whose whole bottom row reads one pixel.
        ASSERT_EQ(grid.positions.size(), static_cast<std::size_t>((c.s + 1) * (c.t + 1)));
        const auto expected = parsePixels(c.pixels);
        // Guards the table itself: a missing bar or row in the typed text stops here instead of
        // being indexed past its end. The row length is checked the same way inside the loop.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.s + 1));
        for (int r = 0; r <= c.s; ++r) {
            ASSERT_EQ(expected[static_cast<std::size_t>(r)].size(), static_cast<std::size_t>(c.t + 1)) << "row " << r;
            for (int col = 0; col <= c.t; ++col) {
                const PixelPosition at = expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
                SCOPED_TRACE("vertex (" + std::to_string(r) + ", " + std::to_string(col) + ")");
                // Checks the choice of pixel by itself, before the position built from it. If this
                // passes and the position below fails, the fault lies in the colour rule or in how
                // the grid is filled, not in the pixel lookup.
                EXPECT_EQ(samplePixel(r, col, {c.s, c.t}, c.width, c.height, c.type, c.mirror, c.invert), at);
                // The expected colour is recomputed from the pixel's coordinates with the formula
                // tellingMap uses, so the two must change together.
                const float x = coordinate(8 * at.x);
                // Mirror also negates x, while invert reverses the columns and leaves x alone;
                // this line is what tells the two flags apart. On the mirrored 8 x 8 sphere,
                // vertex (1, 1) reads pixel (6, 2), which holds 48, 16, 85. Red gives -0.3118,
                // negated to 0.3118, and y and z are about -0.4373 and -0.1667.
                const Vec3 want{c.mirror ? -x : x, coordinate(8 * at.y), coordinate(37 + 7 * at.x + 3 * at.y)};
                EXPECT_EQ(grid.at(r, col), want);
            }
        }
    }
}

// No detail is set, and none is needed: an 8 x 8 map has a budget of 16 vertices, below even 6 x 6
// = 36, so the grid is 4 x 4 at each permitted detail.
TEST(GridFromPixels, ScaleAppliesPerAxisAfterTheMirror) {
    ImportOptions options;
    options.type = SculptType::Plane;
    options.mirror = true;
    // Three different factors, so that swapped axes would show, and a negative one to prove that
    // the sign is kept. With the mirror on, x becomes 0.3118 * 2 = 0.6235, y becomes -0.4373 * -3
    // = 1.3118 and z becomes -0.1667 * 0.5 = -0.0833.
    options.scale = {2, -3, 0.5f};
    const Grid grid = gridFromPixels(tellingMap(8, 8), options, "hand.png");
    // Vertex (1, 1): mirrored column 3 reads pixel (6, 2).
    EXPECT_EQ(grid.at(1, 1), (Vec3{-coordinate(48) * 2, coordinate(16) * -3, coordinate(37 + 42 + 6) * 0.5f}));
}

// Each case breaks one rule and expects the matching message in full, map name included, so
// rewording a message means changing this table. The 3 x 3 map passes the 2 x 2 minimum but has a
// budget of 9 / 4 = 2 vertices; T is raised to 4 and S = 2 / 4 = 0, which leaves no row of quads.
// The 8 x 8 map is fine in itself, so only its detail of 7 can be the reason for refusal.
TEST(GridFromPixels, RefusesWhatMakesNoGrid) {
    struct Case {
        Pixels map;
        int detail;
        const char* message;
    } const cases[] = {
        {Pixels(1, 5), 32, "Cannot read sculpt map \"m.png\": a map needs at least 2 x 2 pixels, this one has 1 x 5"},
        {Pixels(5, 0), 32, "Cannot read sculpt map \"m.png\": a map needs at least 2 x 2 pixels, this one has 5 x 0"},
        {Pixels(3, 3), 32, "Cannot read sculpt map \"m.png\": a map of 3 x 3 pixels makes no row of quads"},
        {Pixels(8, 8), 7, "Cannot read sculpt map \"m.png\": the detail must be 32, 16, 8 or 6, not 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ImportOptions options;
        options.detail = c.detail;
        try {
            gridFromPixels(c.map, options, "m.png");
            // Reached only when nothing was thrown; without it, a map wrongly accepted would pass
            // the test unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            // what() and the table both give char pointers. Wrapping one in std::string makes
            // EXPECT_EQ compare the text and not the addresses.
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// A type can be given by name in any mix of case or by its number, from 1 for sphere to 4 for
// cylinder. Anything else gives an empty optional and not a default type, so the caller has to
// deal with it.
TEST(SculptType, NamesAndNumbers) {
    EXPECT_EQ(parseType("sphere"), SculptType::Sphere);
    EXPECT_EQ(parseType("Torus"), SculptType::Torus);
    EXPECT_EQ(parseType("PLANE"), SculptType::Plane);
    EXPECT_EQ(parseType("4"), SculptType::Cylinder);
    EXPECT_EQ(parseType("1"), SculptType::Sphere);
    // 0 and 5 lie just outside the range. "spheres" and "11" begin with valid input, so they show
    // that the whole text has to match and not just its start.
    for (const char* bad : {"", "5", "0", "cube", "spheres", "11"}) EXPECT_EQ(parseType(bad), std::nullopt) << bad;
    // Whatever typeName prints must be readable by parseType, so a new or renamed type has to be
    // changed in both.
    for (const auto type : {SculptType::Sphere, SculptType::Torus, SculptType::Plane, SculptType::Cylinder})
        EXPECT_EQ(parseType(typeName(type)), type);
}

// A 4 x 4 map from the red value of each column and the green value of each row.
Pixels edgeMap(std::initializer_list<int> columnRed, std::initializer_list<int> rowGreen) {
    // The size is fixed, so each list should hold exactly four values. Blue is the same
    // everywhere, which leaves red as the only change across and green as the only change up; each
    // pair of edges can then be set without affecting the other.
    Pixels map(4, 4);
    int y = 0;
    for (const int g : rowGreen) {
        int x = 0;
        for (const int r : columnRed) map.at(x++, y) = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), 50};
        ++y;
    }
    return map;
}

TEST(GuessType, FromTheEdgesOfThePicture) {
    // Starts as the same picture as the cylinder case, then the loop paints the bottom and top
    // rows one colour each. The two colours differ, as poles need not match each other. They are
    // only 3 apart per channel, so by closeness alone the bottom and top would meet as well and
    // the map would look like a torus; the pole rule has to win over the edge rule.
    Pixels poles = edgeMap({0, 100, 200, 100}, {0, 80, 160, 240});
    for (int x = 0; x < 4; ++x) {
        poles.at(x, 0) = {1, 2, 3};
        poles.at(x, 3) = {4, 5, 6};
    }
    // The reason is checked along with the type because two cases end in Sphere: one found by its
    // poles, the other a fallback when only the bottom and top meet, which none of the four types
    // describes.
    struct Case {
        const char* name;
        Pixels map;
        SculptType type;
        const char* reason;
    } const cases[] = {
        {"one colour at the bottom and the top", poles, SculptType::Sphere,
         "the bottom and top pixel rows are each one colour (poles)"},
        // Left and right 100 apart, neighbours up to 100: they meet; bottom and top 240 apart, neighbours 80.
        {"wraps left to right", edgeMap({0, 100, 200, 100}, {0, 80, 160, 240}), SculptType::Cylinder,
         "the left and right edges meet, the bottom and top do not"},
        {"wraps both ways", edgeMap({0, 100, 200, 100}, {0, 100, 200, 100}), SculptType::Torus,
         "the left and right edges meet, and so do the bottom and top"},
        {"ramps both ways", edgeMap({0, 80, 160, 240}, {0, 80, 160, 240}), SculptType::Plane,
         "no edge meets its opposite"},
        {"wraps bottom to top only", edgeMap({0, 80, 160, 240}, {0, 100, 200, 100}), SculptType::Sphere,
         "no type fits the edges: sphere, the world's default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Edges are judged against the steps between neighbouring pixels, not against a fixed
        // limit. For 0, 100, 200, 100 the ends are 100 apart and the largest step is 100, which
        // still counts as meeting; for 0, 80, 160, 240 the ends are 240 apart with steps of 80,
        // which does not.
        const TypeFinding guess = guessType(c.map);
        EXPECT_EQ(guess.type, c.type);
        EXPECT_EQ(guess.reason, c.reason);
    }
}

}  // namespace
}  // namespace vorlan::sculpt
