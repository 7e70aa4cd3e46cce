// From a grid model to a sculpt map: a small export worked out by hand pixel
// by pixel, the type recognised from the grid, the seam and pole checks, the
// refusals, the PNG's chunks, and the sample's round trip through its map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/grid_text.h"
#include "convert/error.h"
#include "convert/source_document.h"
#include "convert/text.h"
#include "model/obj_reader.h"
#include "sculpt/grid_obj.h"
#include "sculpt/map_export.h"
#include "sculpt/map_png.h"
#include "tests/support/temp_folder.h"
#include "tests/support/png_chunks.h"

namespace vorlan::sculpt {
namespace {

using test::TempFolder;
using test::gridFromObjLines;

// Exports small grids as sculpt maps and checks the type, size, offset, warnings, pixels and
// errors, then reads maps back into grids. The builders below make a ring, a torus, a sphere and a
// twisted plane; exportMap turns them into pixels, gridFromPixels turns the pixels back, and the
// difference must stay within half a colour step. A second group feeds OBJ lines, whole or
// damaged, to gridFromObjLines. The last tests add the PNG file on disk and run the sample from
// its OBJ text to the map and back.
constexpr double kPi = 3.14159265358979323846;

// A grid of S x T quads whose vertex (r, c) is at place(r, c).
template <class Place>
Grid gridOf(int s, int t, Place place) {
    // The positions are stored row by row with the column running fastest, so vertex (r, c) is at
    // r * (t + 1) + c.
    Grid grid;
    grid.s = s;
    grid.t = t;
    // Both loops include their upper bound, because S x T quads need (S + 1) x (T + 1) vertices. A
    // seam is therefore stored twice, as the first and the last column or row.
    for (int r = 0; r <= s; ++r)
        for (int c = 0; c <= t; ++c) grid.positions.push_back(place(r, c));
    return grid;
}

// A square ring of four sides (column 4 back at column 0), three rows up z.
Grid squareRing() {
    // The fifth point repeats the first with the same numbers, so the seam meets exactly. The x
    // and y values run from -1 to 1.
    const Vec3 ring[] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    // The row number is the height, so z runs from 0 to 2 and no row meets another or shrinks to a
    // point.
    return gridOf(2, 4, [&](int r, int c) { return Vec3{ring[c].x, ring[c].y, static_cast<float>(r)}; });
}

// A tube of radius 1 around a circle of radius 2: columns go round the circle, rows round the
// tube.
Grid torusGrid(int s, int t) {
    return gridOf(s, t, [&](int r, int c) {
        const double u = 2 * kPi * c / t, v = 2 * kPi * r / s;
        // Whole turns land exactly on the start, as a modeller's seam does.
        const double cu = c == t ? 1 : std::cos(u), su = c == t ? 0 : std::sin(u);
        // The sine of 2 * kPi in floating point is a tiny number and not 0, so without the fixed
        // values the last row would miss row 0 by a hair.
        const double cv = r == s ? 1 : std::cos(v), sv = r == s ? 0 : std::sin(v);
        return Vec3{static_cast<float>((2 + cv) * cu), static_cast<float>((2 + cv) * su), static_cast<float>(sv)};
    });
}

// Rows climb from the pole at z = -1 to the pole at z = 1, and columns go round the axis.
Grid sphereGrid(int s, int t) {
    return gridOf(s, t, [s, t](int r, int c) {
        // The last column takes the angle 0 instead of a full turn and so repeats column 0
        // exactly.
        const double u = c == t ? 0 : 2 * kPi * c / t, v = kPi * r / s;
        // The radius is forced to 0 at both ends since the sine of kPi does not come out as
        // exactly 0. A pole row then holds one point t + 1 times; a -0 among its coordinates still
        // compares equal to 0.
        const double radius = (r == 0 || r == s) ? 0 : std::sin(v);
        const double z = r == 0 ? -1 : r == s ? 1 : -std::cos(v);
        return Vec3{static_cast<float>(radius * std::cos(u)), static_cast<float>(radius * std::sin(u)),
                    static_cast<float>(z)};
    });
}

// The z term bends the plane into a twisted sheet, so all three axes have an extent. Vertex (1, 1)
// is at (1, 1, 0.25), the point that several messages below quote.
Grid planeGrid(int s, int t) {
    return gridOf(s, t, [](int r, int c) { return Vec3{static_cast<float>(c), static_cast<float>(r), 0.25f * c * r}; });
}

TEST(ExportMap, ASquareRingPixelByPixel) {
    // Empty options leave both the type and the map's size to exportMap.
    const ExportResult result = exportMap(squareRing(), {}, "ring.obj");
    EXPECT_EQ(result.type, SculptType::Cylinder);
    EXPECT_EQ(result.typeReason, "column 4 meets column 0, rows 0 and 2 neither meet nor are points: cylinder");
    EXPECT_EQ(result.grid.s, 2);
    EXPECT_EQ(result.grid.t, 4);
    // The size is the extent of each axis and the offset the middle of its range: z from 0 to 2
    // gives size 2 and offset 1.
    EXPECT_EQ(result.size, (Vec3{2, 2, 2}));
    EXPECT_EQ(result.offset, (Vec3{0, 0, 1}));
    EXPECT_TRUE(result.warnings.empty());
    // The chosen size is two pixels per quad, 4 columns making 8 and 2 rows making 4. The loop
    // below relies on it for its indices.
    ASSERT_EQ(result.map.width, 8);
    ASSERT_EQ(result.map.height, 4);
    // Columns 0..3 of the ring sit on pixels 0, 2, 4, 6 (column 4 is the seam at
    // 8 = 0), rows on 0, 2 and the last pixel 3. x share per column 1, .5, 0, .5, 1;
    // y share .5, 1, .5, 0, .5; z share per row 0, .5, 1. Odd pixels are halves.
    const int red[8] = {255, 191, 128, 64, 0, 64, 128, 191};
    // Shares are multiplied by 255 and rounded to the nearest whole number: 0.75 is 191.25 and
    // gives 191, 0.5 is 127.5 and gives 128, 0.25 is 63.75 and gives 64.
    const int green[8] = {128, 191, 255, 191, 128, 64, 0, 64};
    // Pixel 1 lies halfway between rows 0 and 1 and gets 0.25 * 255, rounded to 64. Row 2 has
    // moved from pixel 4, which does not exist, to pixel 3, so no halfway pixel comes before it.
    const int blue[4] = {0, 64, 128, 255};
    // Red and green depend on x alone and blue on y alone, because every row of the ring has the
    // same outline.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(result.map.at(x, y), (Rgb{static_cast<std::uint8_t>(red[x]), static_cast<std::uint8_t>(green[x]),
                                                static_cast<std::uint8_t>(blue[y])}))
                << "pixel (" << x << ", " << y << ")";
}

TEST(ExportMap, EveryVertexSitsWhereTheViewerReadsIt) {
    struct Case {
        const char* name;
        Grid grid;
        // Zero lets the exporter choose two pixels per quad. The 128 x 128 case asks for more
        // pixels than that and must still read back as 32 x 32 quads.
        int width, height;
    } const cases[] = {
        {"torus 32 x 32 at 64 x 64", torusGrid(32, 32), 0, 0},
        {"torus 32 x 32 at 128 x 128", torusGrid(32, 32), 128, 128},
        {"sphere 16 x 16 at 32 x 32", sphereGrid(16, 16), 0, 0},
        {"sphere 6 x 6 at 12 x 12", sphereGrid(6, 6), 0, 0},
        {"plane 8 x 32 at 64 x 16", planeGrid(8, 32), 0, 0},
        {"plane 64 x 16 at 32 x 128", planeGrid(64, 16), 0, 0},
        {"ring 4 x 2 at 8 x 4", squareRing(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportOptions options;
        options.width = c.width;
        options.height = c.height;
        const ExportResult result = exportMap(c.grid, options, "m.obj");
        // The message is evaluated when the expectation fails, so front() is called on a list that
        // has an entry.
        EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
        // Read back at the highest detail, every vertex meets its own colour.
        ImportOptions read;
        // The map's pixels do not say how the edges join, so the reader is told the type that the
        // export found.
        read.type = result.type;
        const Grid back = gridFromPixels(result.map, read, "m.png");
        // These stop the test on a mismatch, since the loop below uses one index for both grids.
        ASSERT_EQ(back.s, c.grid.s);
        ASSERT_EQ(back.t, c.grid.t);
        const float extent[3] = {result.size.x, result.size.y, result.size.z};
        const float offset[3] = {result.offset.x, result.offset.y, result.offset.z};
        // No scale was given to the reader, so its positions are shares of the extent centred on
        // 0. Multiplying by the extent and adding the offset brings them back to the model's
        // place.
        for (std::size_t i = 0; i < back.positions.size(); ++i) {
            const float got[3] = {back.positions[i].x, back.positions[i].y, back.positions[i].z};
            const float want[3] = {c.grid.positions[i].x, c.grid.positions[i].y, c.grid.positions[i].z};
            // Rounding to one of 255 steps may move a value by half a step: the 32 x 32 torus is 6
            // wide in x, so by 6 / 255 / 2, about 0.0118. The small factor and the added 1e-6
            // leave room for float arithmetic.
            for (int a = 0; a < 3; ++a)
                EXPECT_LE(std::fabs(got[a] * extent[a] + offset[a] - want[a]), extent[a] / 255 / 2 * 1.0001f + 1e-6f)
                    << "vertex " << i << " axis " << a;
        }
    }
}

// The reasons are compared word for word, as they are text for the user. In the plane case the
// open column seam settles the type, and the reason says nothing about the rows.
TEST(RecognizeType, FromTheGridsSeamsAndPoles) {
    struct Case {
        const char* name;
        Grid grid;
        SculptType type;
        const char* reason;
    } const cases[] = {
        {"torus", torusGrid(8, 12), SculptType::Torus, "column 12 meets column 0 and row 8 meets row 0: torus"},
        {"sphere", sphereGrid(6, 8), SculptType::Sphere, "column 8 meets column 0 and rows 0 and 6 are each one point: sphere"},
        {"ring", squareRing(), SculptType::Cylinder,
         "column 4 meets column 0, rows 0 and 2 neither meet nor are points: cylinder"},
        {"plane", planeGrid(3, 5), SculptType::Plane, "column 5 does not meet column 0 (first at row 0): plane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TypeFinding recognised = recognizeType(c.grid);
        EXPECT_EQ(recognised.type, c.type);
        EXPECT_EQ(recognised.reason, c.reason);
        // An export without a given type must report the very reason that recognizeType finds.
        EXPECT_EQ(exportMap(c.grid, {}, "m.obj").typeReason, c.reason);
    }
}

// A given type is kept even when the grid does not fit it, and the misfit comes out as warnings
// instead of an error. A torus exported as a plane has none, since a plane closes no seam.
TEST(ExportMap, SaysWhereTheTypeCannotKeepTheShape) {
    struct Case {
        const char* name;
        Grid grid;
        SculptType type;
        int width, height;
        // The texts expected in this order. A pole is named by its pixel: the middle of an 8 pixel
        // wide map is x = 4, and the poles lie on the first and last pixel rows, 0 and 3.
        std::vector<std::string> warnings;
    } const cases[] = {
        {"a plane closed as a cylinder", planeGrid(2, 4), SculptType::Cylinder, 0, 0,
         {"column 4 does not meet column 0 in 3 of 3 rows (first row 0): the cylinder closes its seam with column 0"}},
        {"a ring closed as a torus", squareRing(), SculptType::Torus, 0, 0,
         {"row 2 does not meet row 0 in 5 of 5 columns (first column 0): the torus closes its seam with row 0"}},
        {"a ring as a sphere", squareRing(), SculptType::Sphere, 0, 0,
         {"row 0 is not one point: the sphere draws it as the pole at pixel (4, 0)",
          "row 2 is not one point: the sphere draws it as the pole at pixel (4, 3)"}},
        {"a torus as a plane", torusGrid(4, 4), SculptType::Plane, 0, 0, {}},
        {"a size the world reads otherwise", torusGrid(4, 4), SculptType::Torus, 16, 16,
         {"the world reads a 16 x 16 map as 8 x 8 quads, not the model's 4 x 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportOptions options;
        options.type = c.type;
        options.width = c.width;
        options.height = c.height;
        const ExportResult result = exportMap(c.grid, options, "m.obj");
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.typeReason, "given");
        // Comparing the whole list also catches a warning too many.
        EXPECT_EQ(result.warnings, c.warnings);
    }
}

TEST(ExportMap, RefusesWhatNoMapCanHold) {
    Grid broken = planeGrid(2, 2);
    // Rows have three vertices here, so index 4 is vertex (1, 1). Its x and z stay valid, and the
    // message shows them beside the nan.
    broken.positions[4].y = NAN;
    struct Case {
        const char* name;
        Grid grid;
        // The width belongs to the columns and the height to the rows. Five separate columns do
        // not fit on 4 pixels; the closed torus has 6 separate rows, which do not fit on 5. The
        // 40000 x 4 map is within the total but over the limit for one side.
        int width, height;
        std::string message;
    } const cases[] = {
        {"a width that puts two columns on one pixel", planeGrid(4, 4), 4, 8,
         "a map of 4 x 8 pixels is too small for 4 x 4 quads: two vertices would share a pixel"},
        {"a height that puts two rows on one pixel", torusGrid(6, 4), 8, 5,
         "a map of 8 x 5 pixels is too small for 4 x 6 quads: two vertices would share a pixel"},
        {"a map beyond the limit", planeGrid(2, 2), 40000, 4,
         "a map of 40000 x 4 pixels is more than this program writes (32768 pixels a side, 268435456 pixels in all)"},
        {"a position that is no number", broken, 0, 0, "a grid position is not a finite number: (1, nan, 0.25)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportOptions options;
        options.width = c.width;
        options.height = c.height;
        try {
            // The result is dropped because the call has to throw. ADD_FAILURE records a miss
            // without leaving the loop, so the remaining cases still run.
            exportMap(c.grid, options, "m.obj");
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            // The name passed as the last argument of exportMap opens the message, so the user
            // sees which model was refused.
            EXPECT_EQ(std::string(error.what()), "Cannot export a sculpt map from \"m.obj\": " + c.message);
        }
    }
}

// A 2 x 2 quad grid written as OBJ text, with `change` applied to its lines.
LineList gridText(const std::vector<std::pair<int, std::string>>& change) {
    LineList lines = gridObjLines(planeGrid(2, 2), {});
    // The index counts the list's lines from 0, while the numbers inside OBJ lines count from 1.
    // Replacing keeps the line count, so several changes can use the same numbering.
    for (const auto& [index, line] : change) lines.replace(static_cast<std::size_t>(index), line);
    return lines;
}

LineList textOf(const std::vector<std::string>& lines) {
    LineList list;
    for (const auto& line : lines) list.append(line);
    return list;
}

TEST(GridFromObjLines, RefusesModelsThatAreNoGrid) {
    // Lines of gridText: 0 the comment, 1..9 v, 10..18 vt, 19..22 f.
    struct Case {
        const char* name;
        LineList lines;
        std::string message;
    } const cases[] = {
        {"no faces", textOf({"v 0 0 0", "vt 0 0"}), "the model has no faces"},
        {"no texture coordinates", textOf({"v 0 0 0", "v 1 0 0", "v 0 1 0", "f 1 2 3"}),
         "the model has no texture coordinates"},
        {"a corner without one", gridText({{20, "f 2/2 3 6/6 5/5"}}), "corner 2 of face 2 has no texture coordinate"},
        {"a texture coordinate the model lacks", gridText({{22, "f 5/5 6/6 9/90 8/8"}}),
         "corner 3 of face 4 names texture coordinate 90, which the model does not have"},
        {"a vertex the model lacks", gridText({{19, "f 1/1 2/2 50/5 4/4"}}),
         "corner 3 of face 1 names vertex 50, which the model does not have"},
        {"a corner off the grid", gridText({{14, "vt 0.5 0.7"}}),
         "corner 3 of face 1 has the texture coordinate (0.5, 0.7), which is off the grid of 2 x 2 quads that the "
         "other corners make"},
        {"two positions on one grid point", gridText({{20, "f 2/2 3/3 6/6 4/5"}}),
         "grid point (1, 1) has two positions: (1, 1, 0.25) of vertex 5 and (0, 1, 0) of vertex 4 (corner 4 of face 2)"},
        {"a grid point no corner reaches", textOf({"v 0 0 0", "v 1 0 0", "v 1 1 0", "vt 0 0", "vt 1 0", "vt 1 1",
                                                    "f 1/1 2/2 3/3 1/1"}),
         "no face corner lies on grid point (1, 0) of the 1 x 1 quads"},
        {"one column only", textOf({"v 0 0 0", "v 1 0 0", "v 1 1 0", "vt 0 0", "vt 0 0.5", "vt 0 1", "f 1/1 2/2 3/3"}),
         "every corner has the same texture coordinate u, so there are no grid columns"},
        // Most gaps are a ten-thousandth: more grid points than corners to fill them.
        {"too many grid lines", textOf({"v 0 0 0", "vt 0 0", "vt 0.0001 0", "vt 0.0002 0", "vt 0.0003 0", "vt 1 1",
                                        "f 1/1 1/2 1/3 1/4 1/5"}),
         "the texture coordinates make a grid of 10000 x 1 quads, which has more points than the model has face corners"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            gridFromObjLines(c.lines, "m.obj");
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot export a sculpt map from \"m.obj\": " + c.message);
        }
    }
    // The reader's own errors pass unchanged, with their line.
    try {
        // The reader refuses the l command on the second line, before any grid is looked for.
        gridFromObjLines(textOf({"v 0 0 0", "l 1 2"}), "m.obj");
        ADD_FAILURE() << "no error";
    } catch (const model::ObjFileError& error) {
        // The command is reported in upper case although the text has it in lower case, and the
        // text lacks the prefix naming the model.
        EXPECT_EQ(std::string(error.what()), "Unsupported Command 'L'");
        EXPECT_EQ(error.lineNumber(), 2);
    }
}

TEST(GridFromObjLines, FindsTheGridWhateverTheOrderOfTheLines) {
    // Triangles, the v lines reversed and every face turned round: the same grid.
    const Grid want = planeGrid(2, 3);
    LineList lines;
    const std::size_t n = want.positions.size();
    // The test comes before the decrement, so the body sees n - 1 down to 0 and the unsigned index
    // ends the loop without being used below 0.
    for (std::size_t i = n; i-- > 0;) {
        const Vec3& p = want.positions[i];
        // std::to_string writes six decimals. The plane's coordinates are multiples of 0.25, so
        // nothing is lost and the grids can be compared exactly at the end.
        lines.append("v " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
    }
    // Thirds are written as 0.333333 and 0.666667, so the column gaps differ in the last digit and
    // the grid must be found despite that.
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 3; ++c) lines.append("vt " + std::to_string(c / 3.0) + " " + std::to_string(r / 2.0));
    // The reversed v lines put position i on line n - i, counted from 1: of the 12 positions,
    // vertex (0, 0) is number 12 and vertex (2, 3) number 1. The vt lines keep the grid's order,
    // so the two numbers of a corner differ.
    const auto v = [&](int r, int c) { return std::to_string(n - want.index(r, c)); };
    const auto vt = [&](int r, int c) { return std::to_string(want.index(r, c) + 1); };
    const auto corner = [&](int r, int c) { return v(r, c) + "/" + vt(r, c); };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // The two triangles share the diagonal from (r, c + 1) to (r + 1, c). Both run
            // clockwise seen from +z, against the direction of gridObjLines.
            lines.append("f " + corner(r + 1, c) + " " + corner(r, c + 1) + " " + corner(r, c));
            lines.append("f " + corner(r + 1, c + 1) + " " + corner(r, c + 1) + " " + corner(r + 1, c));
        }
    const Grid got = gridFromObjLines(lines, "m.obj");
    ASSERT_EQ(got.s, 2);
    ASSERT_EQ(got.t, 3);
    EXPECT_EQ(got.positions, want.positions);
}

TEST(MapPng, RgbWithTheTypeAndNoGammaOrColourSpace) {
    TempFolder folder;
    // The target already exists, so writing has to replace a file and not just create one.
    const std::string file = folder.write("ring.png", "an older file");
    const ExportResult result = exportMap(squareRing(), {}, "ring.obj");
    writeMapPng(result.map, result.type, file);
    const std::string bytes = test::readBytes(file);
    const auto chunks = test::pngChunks(bytes);
    std::vector<std::string> kinds;
    for (const auto& chunk : chunks) {
        kinds.push_back(chunk.kind);
        EXPECT_TRUE(chunk.crcOk) << chunk.kind;
    }
    // The exact list fixes the order too: the text chunk with the type stands before the image
    // data.
    EXPECT_EQ(kinds, (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));
    // Colours are coordinates here, so a viewer that corrected them for gamma or a colour profile
    // would move the vertices.
    for (const char* forbidden : {"gAMA", "sRGB", "iCCP", "cHRM"})
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), forbidden), 0) << forbidden;
    ASSERT_FALSE(chunks.empty());
    // 8 x 4, 8 bits, colour type 2 (RGB), no interlace.
    EXPECT_EQ(chunks[0].data, std::string("\0\0\0\x08\0\0\0\x04\x08\x02\0\0\0", 13));
    // Keyword and value are parted by a zero byte: 11 + 1 + 8 = 20 bytes.
    EXPECT_EQ(chunks[1].data, std::string("Sculpt type\0cylinder", 20));
    const Pixels back = test::pngPixels(bytes);
    EXPECT_EQ(back.width, 8);
    EXPECT_EQ(back.height, 4);
    // The pixels must come back unchanged, since a difference of one in a colour is a shift of a
    // whole step.
    EXPECT_EQ(back.data, result.map.data);
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"ring.png"});  // no temporary file left
}

TEST(SampleRoundTrip, TheSampleMakesA64By64MapThatGivesItsGridBack) {
    LineList source;
    // The path starts at the source folder, so the test does not depend on where it is run.
    loadSourceDocument(source, VORLAN_SOURCE_DIR "/examples/sample.obj");
    const Grid model = gridFromObjLines(source, "sample.obj");
    ASSERT_EQ(model.s, 32);
    ASSERT_EQ(model.t, 32);
    const ExportResult result = exportMap(model, {}, "sample.obj");
    EXPECT_EQ(result.type, SculptType::Torus);
    EXPECT_TRUE(result.warnings.empty());

    TempFolder folder;
    writeMapPng(result.map, result.type, folder / "sample.png");
    const std::string bytes = test::readBytes(folder / "sample.png");
    for (const auto& chunk : test::pngChunks(bytes))
        for (const char* forbidden : {"gAMA", "sRGB", "iCCP", "cHRM"}) EXPECT_NE(chunk.kind, forbidden);
    // The grid is rebuilt from the pixels in the file, not from result.map, so the PNG writer is
    // part of the round trip.
    const Pixels map = test::pngPixels(bytes);
    ASSERT_EQ(map.width, 64);
    ASSERT_EQ(map.height, 64);

    ImportOptions options;
    options.type = SculptType::Torus;
    // With the size as scale the positions come back at full extent but still centred on 0, so the
    // comparison adds the offset and does not multiply.
    options.scale = result.size;
    const Grid back = gridFromPixels(map, options, "sample.png");
    ASSERT_EQ(back.s, 32);
    ASSERT_EQ(back.t, 32);
    const float offset[3] = {result.offset.x, result.offset.y, result.offset.z};
    // An axis 1.8 long has colour steps of 1.8 / 255, about 0.00706, and may be off by half of
    // that, 0.00353.
    const float halfStep[3] = {result.size.x / 255 / 2, result.size.y / 255 / 2, result.size.z / 255 / 2};
    for (std::size_t i = 0; i < back.positions.size(); ++i) {
        const float got[3] = {back.positions[i].x, back.positions[i].y, back.positions[i].z};
        const float want[3] = {model.positions[i].x, model.positions[i].y, model.positions[i].z};
        for (int a = 0; a < 3; ++a)
            EXPECT_LE(std::fabs(got[a] + offset[a] - want[a]), halfStep[a] * 1.0001f) << "vertex " << i << " axis " << a;
    }
}

}  // namespace
}  // namespace vorlan::sculpt
