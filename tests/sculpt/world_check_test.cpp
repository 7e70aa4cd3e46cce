// The world's verdict on maps made in the test: the stored and sampled sizes,
// the grid and the placeholder verdict at each level, the findings and the
// warnings, each expected value worked out by hand from the viewer's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sculpt/world_check.h"
#include "tests/support/png_chunks.h"
#include "tests/support/sculpt_maps.h"
#include "tests/support/temp_folder.h"

namespace vorlan::sculpt {
namespace {

constexpr AreaVerdict kNotTested = AreaVerdict::NotTested;
constexpr AreaVerdict kDrawn = AreaVerdict::Drawn;
constexpr AreaVerdict kSmall = AreaVerdict::TooSmall;
constexpr AreaVerdict kLarge = AreaVerdict::TooLarge;

const double kPi = std::acos(-1.0);

struct Case {
    std::string name;
    Pixels map;
    SculptType type;
    MapSize stored;
    bool mayBeLossless;
    MapSize sampled;
    GridSize levels[kLevelCount];  // {S, T}, levels 0..3
    AreaVerdict verdicts[kLevelCount];
    std::vector<std::string> warnings;  // each warning's opening words, in order
};

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(WorldCheck, TableOfMaps) {
    const GridSize squares[kLevelCount] = {{6, 6}, {8, 8}, {16, 16}, {32, 32}};
    const Case cases[] = {
        // No surface at all: the placeholder at every tested level, level 0 drawn flat.
        {"flat", test::flatMap(64, 64), SculptType::Sphere, {64, 64}, true, {64, 64},
         {squares[0], squares[1], squares[2], squares[3]}, {kNotTested, kSmall, kSmall, kSmall}, {}},
        // A sphere of radius 0.008 has 4 pi 0.008^2 = 0.0008 of surface: below 0.002.
        {"tiny sphere", test::sphereMap(64, 64, 0.008), SculptType::Sphere, {64, 64}, true, {64, 64},
         {squares[0], squares[1], squares[2], squares[3]}, {kNotTested, kSmall, kSmall, kSmall}, {}},
        {"sphere", test::sphereMap(64, 64, 0.45), SculptType::Sphere, {64, 64}, true, {64, 64},
         {squares[0], squares[1], squares[2], squares[3]}, {kNotTested, kDrawn, kDrawn, kDrawn}, {}},
        // 96 is stored as 64 (1.5 times 64, not past 1.75); the map's own size
        // would ask for S = floor(sqrt(1024 / 1.5)) = 26, T = 1024 / 26 = 39.
        {"96 x 64", test::sphereMap(96, 64, 0.45), SculptType::Sphere, {64, 64}, true, {64, 64},
         {squares[0], squares[1], squares[2], squares[3]}, {kNotTested, kDrawn, kDrawn, kDrawn},
         {"the upload stores this 96 x 64 map as 64 x 64 pixels", "the surface areas are of the map scaled",
          "the world's level 3 draws 32 x 32 quads, not the 39 x 26"}},
        // 65536 pixels: lossy; sampled whole now, at 128 x 128 by older viewers.
        {"256 x 256", test::sphereMap(256, 256, 0.45), SculptType::Sphere, {256, 256}, false, {256, 256},
         {squares[0], squares[1], squares[2], squares[3]}, {kNotTested, kDrawn, kDrawn, kDrawn},
         {"the upload is lossy", "viewers before 7.1.10 (Firestorm before 7.1.11) sample the stored 256 x 256 picture "
                                 "at 128 x 128 pixels"}},
        // 64 x 16: 9 x 4, 16 x 4, 32 x 8 quads; 256 vertices hold level 3 to 32 x 8.
        {"64 x 16", test::rampMap(64, 16), SculptType::Plane, {64, 16}, true, {64, 16},
         {{4, 9}, {4, 16}, {8, 32}, {8, 32}}, {kNotTested, kDrawn, kDrawn, kDrawn}, {}},
        // Level 3 folds 31 x 31 quads into the tetrahedron's faces (the last column
        // and row read pixel 63, the same block as 62): 961 sqrt 3 = 1664.5, above 384.
        // Levels 1 and 2 read every fourth pixel, all (0, 0, 0), but for the corner
        // quad, which spans the four corners: sqrt 3.
        {"folded", test::foldedMap(64, 64), SculptType::Plane, {64, 64}, true, {64, 64},
         {squares[0], squares[1], squares[2], squares[3]}, {kNotTested, kDrawn, kDrawn, kLarge}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckOptions options;
        options.type = c.type;
        const WorldCheck check = checkMap(c.map, options, c.name);
        EXPECT_EQ(check.map, (MapSize{c.map.width, c.map.height}));
        EXPECT_EQ(check.upload.size, c.stored);
        EXPECT_EQ(check.upload.mayBeLossless, c.mayBeLossless);
        EXPECT_EQ(check.sampled.size, c.sampled);
        std::size_t placeholders = 0;
        for (int level = 0; level < kLevelCount; ++level) {
            const LevelCheck& l = check.levels[static_cast<std::size_t>(level)];
            SCOPED_TRACE("level " + std::to_string(level));
            EXPECT_EQ(l.level, level);
            EXPECT_EQ(l.grid, c.levels[level]);
            EXPECT_EQ(l.verdict, c.verdicts[level]);
            EXPECT_EQ(l.pixels.size(), static_cast<std::size_t>(l.grid.s + 1) * static_cast<std::size_t>(l.grid.t + 1));
            placeholders += isPlaceholder(l.verdict);
        }
        EXPECT_EQ(check.findings.size(), placeholders);
        EXPECT_EQ(check.drawnAsIntended(), placeholders == 0);
        ASSERT_EQ(check.warnings.size(), c.warnings.size()) << testing::PrintToString(check.warnings);
        for (std::size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_TRUE(startsWith(check.warnings[i], c.warnings[i])) << check.warnings[i];
        EXPECT_TRUE(check.shapeWarnings.empty()) << testing::PrintToString(check.shapeWarnings);
    }
}

TEST(WorldCheck, AreasWorkedOutByHand) {
    CheckOptions plane;
    plane.type = SculptType::Plane;
    // The ramp is flat; at every level its last column and row read pixel 63
    // across (red 252) and 15 up (green 60): 252 x 60 / 255^2 = 0.232526.
    const WorldCheck ramp = checkMap(test::rampMap(64, 16), plane, "ramp");
    for (const LevelCheck& l : ramp.levels) EXPECT_NEAR(l.area, 252.0 * 60.0 / (255.0 * 255.0), 1e-5) << l.level;

    const WorldCheck folded = checkMap(test::foldedMap(64, 64), plane, "folded");
    EXPECT_NEAR(folded.levels[3].area, 961 * std::sqrt(3.0), 0.01);
    EXPECT_NEAR(folded.levels[2].area, std::sqrt(3.0), 1e-5);
    EXPECT_NEAR(folded.levels[1].area, std::sqrt(3.0), 1e-5);
    // The single-precision sum lands on 1664.5, so the text's four digits say 1664 or 1665.
    ASSERT_EQ(folded.findings.size(), 1u);
    const std::string start = "level 3 (32 x 32 quads) draws the placeholder sphere: its surface area ";
    const std::string end = " is above 384 (the map folds too much)";
    const std::string& finding = folded.findings[0];
    ASSERT_TRUE(startsWith(finding, start)) << finding;
    ASSERT_GT(finding.size(), start.size() + end.size());
    EXPECT_EQ(finding.substr(finding.size() - end.size()), end);
    EXPECT_NEAR(std::stod(finding.substr(start.size())), 961 * std::sqrt(3.0), 1.0);

    // A grid inscribed in a sphere of radius 0.45 has a little less surface
    // than the sphere, 4 pi 0.45^2 = 2.545; the tiny one has some, under 0.002.
    CheckOptions sphere;
    const WorldCheck round = checkMap(test::sphereMap(64, 64, 0.45), sphere, "sphere");
    EXPECT_LT(round.levels[3].area, 4 * kPi * 0.45 * 0.45);
    EXPECT_GT(round.levels[3].area, 0.97 * 4 * kPi * 0.45 * 0.45);
    const WorldCheck tiny = checkMap(test::sphereMap(64, 64, 0.008), sphere, "tiny");
    EXPECT_GT(tiny.levels[3].area, 0.0f);
    EXPECT_EQ(tiny.findings.size(), 3u);
    EXPECT_TRUE(startsWith(tiny.findings[0], "level 3 (32 x 32 quads) draws the placeholder sphere: its surface area 0."))
        << tiny.findings[0];
    EXPECT_NE(tiny.findings[0].find("is below 0.002 (the map is too flat or too small)"), std::string::npos);

    const WorldCheck flat = checkMap(test::flatMap(64, 64), sphere, "flat");
    for (const LevelCheck& l : flat.levels) EXPECT_EQ(l.area, 0.0f);
}

TEST(WorldCheck, TheSampleMapIsDrawnAsIntended) {
    const Pixels sample = test::pngPixels(test::readBytes(VORLAN_SOURCE_DIR "/examples/sample_sculpt.png"));
    ASSERT_EQ(sample.width, 64);
    CheckOptions options;
    options.type = SculptType::Torus;
    const WorldCheck check = checkMap(sample, options, "sample_sculpt.png");
    EXPECT_TRUE(check.drawnAsIntended());
    EXPECT_TRUE(check.warnings.empty()) << testing::PrintToString(check.warnings);
    EXPECT_TRUE(check.shapeWarnings.empty()) << testing::PrintToString(check.shapeWarnings);
    EXPECT_TRUE(check.upload.mayBeLossless);
}

TEST(WorldCheck, SeamsAndPolesThatDoNotClose) {
    // The ramp's left and right columns are 252 apart, its steps 4: a cylinder
    // joins them across the gap; as a torus its rows too; as a plane nothing.
    CheckOptions options;
    options.type = SculptType::Cylinder;
    EXPECT_EQ(checkMap(test::rampMap(64, 64), options, "ramp").shapeWarnings,
              std::vector<std::string>{"the left and right pixel columns lie apart: the cylinder joins them at its seam"});
    options.type = SculptType::Torus;
    EXPECT_EQ(checkMap(test::rampMap(64, 64), options, "ramp").shapeWarnings.size(), 2u);
    options.type = SculptType::Plane;
    EXPECT_TRUE(checkMap(test::rampMap(64, 64), options, "ramp").shapeWarnings.empty());
    // As a sphere its bottom and top rows are no points: the poles are pixels
    // (32, 0) and (32, 63).
    options.type = SculptType::Sphere;
    const auto sphere = checkMap(test::rampMap(64, 64), options, "ramp").shapeWarnings;
    ASSERT_EQ(sphere.size(), 3u);
    EXPECT_EQ(sphere[1], "the bottom pixel row is not one colour: the sphere's pole is pixel (32, 0) alone");
    EXPECT_EQ(sphere[2], "the top pixel row is not one colour: the sphere's pole is pixel (32, 63) alone");
}

TEST(WorldCheck, FlagsChangeThePixelsNotTheVerdict) {
    // Mirror and invert reverse the columns a level reads; the area of a
    // sphere stays that of a sphere.
    CheckOptions plain, mirrored;
    mirrored.mirror = true;
    const Pixels map = test::sphereMap(64, 64, 0.45);
    const WorldCheck a = checkMap(map, plain, "a");
    const WorldCheck b = checkMap(map, mirrored, "b");
    // Row 1 of level 0 (7 columns): column c reads what column 6 - c reads unmirrored.
    for (int c = 0; c <= 6; ++c)
        EXPECT_EQ(b.levels[0].pixels[static_cast<std::size_t>(7 + c)], a.levels[0].pixels[static_cast<std::size_t>(7 + 6 - c)]);
    for (int level = 1; level < kLevelCount; ++level) EXPECT_EQ(b.levels[level].verdict, kDrawn);
}

TEST(WorldCheck, ReportNamesEachLevelFromTheHighest) {
    CheckOptions options;
    options.type = SculptType::Plane;
    const std::string report = checkReport(checkMap(test::rampMap(64, 16), options, "ramp"));
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= report.size();) {
        const auto end = std::min(report.find('\n', at), report.size());
        lines.push_back(report.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 8u) << report;
    EXPECT_EQ(lines[0], "Upload: 64 x 16 pixels, lossless if the uploader ticks \"lossless\"");
    EXPECT_EQ(lines[1], "Sampled: 64 x 16 pixels");
    EXPECT_EQ(lines[2], "Level 3: 32 x 8 quads, surface area 0.2325: drawn");
    EXPECT_EQ(lines[5], "Level 0: 9 x 4 quads, surface area 0.2325: drawn (the area is not tested at level 0)");
    EXPECT_TRUE(startsWith(lines[6], "Distance, 1 x 1 x 1 m prim, LOD factor 1 (official viewer): level 3 up to "));
    EXPECT_TRUE(startsWith(lines[7], "Distance, 1 x 1 x 1 m prim, LOD factor 2 (Firestorm): level 3 up to "));
}

}  // namespace
}  // namespace vorlan::sculpt
