// The world's rules around a map's sampling, each value worked out by hand
// from the viewer's rule (in the case's comment) or from a second formula:
// grids per level, the point loops' extra step, the surface area and the
// placeholder bounds, the upload and sampling sizes, the level by distance at
// its thresholds, and the pixels a level reads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert/error.h"
#include "sculpt/world_rules.h"

namespace vorlan::sculpt {
namespace {

std::string sizeName(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

TEST(WorldRules, SidesPerLevelAndDetail) {
    // Details 1, 1.5, 2.5, 4 fall into the bands up to 1, 2, 3 and above.
    const int sides[] = {6, 8, 16, 32};
    for (int level = 0; level < kLevelCount; ++level) {
        EXPECT_EQ(levelSides(level), sides[level]);
        EXPECT_EQ(levelOfSides(sides[level]), level);
    }
    EXPECT_EQ(levelOfSides(12), -1);
    EXPECT_EQ(sculptSides(1.0f), 6);
    EXPECT_EQ(sculptSides(1.01f), 8);
    EXPECT_EQ(sculptSides(2.0f), 8);
    EXPECT_EQ(sculptSides(3.0f), 16);
    EXPECT_EQ(sculptSides(3.01f), 32);
    EXPECT_THROW(levelSides(4), Error);
    EXPECT_THROW(levelSides(-1), Error);
}

TEST(WorldRules, RequestedGridIsTheViewersIntegerSteps) {
    struct Case {
        int width, height, sides, s, t;
    } const cases[] = {
        {64, 64, 32, 32, 32},
        {32, 32, 32, 16, 16},
        {128, 128, 32, 32, 32},  // the level caps the grid
        {32, 128, 32, 64, 16},   // 1024 vertices over a ratio of 1/4
        {8, 8, 32, 4, 4},
        {4, 16, 32, 4, 4},       // S = 8, T = 2 raised to 4, S = 16 / 4
        {16, 16, 32, 8, 8},
        {16, 16, 6, 6, 6},       // 36 vertices at 6 sides
        {8, 32, 6, 9, 4},        // S = 12, T = 3 raised to 4, S = 36 / 4
        {64, 16, 6, 4, 9},       // 36 vertices, ratio 4: S = 3 raised to 4, T = 9
        {64, 16, 8, 4, 16},      // 64: S = 4, T = 16
        {64, 16, 16, 8, 32},     // 256: S = 8, T = 32
        {64, 16, 32, 8, 32},     // the map holds 256 vertices: as at 16 sides
        {4, 4, 32, 1, 4},        // 4 vertices: S = 4, T = 1 raised to 4, S = 4 / 4
        {2, 2, 32, 0, 4},        // 1 vertex: no row of quads at all
        {0, 0, 32, 32, 32},      // no pixels: the level alone, ratio 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sizeName(c.width, c.height) + " at " + std::to_string(c.sides));
        EXPECT_EQ(requestedGrid(c.width, c.height, c.sides), (GridSize{c.s, c.t}));
    }
}

// The loops sum single-precision steps of 1 / n. Where the sum after n - 1
// steps is still below 1 the loop takes a point there; the rows then add their
// last point at 1 anyway, the columns only when the last point lies more than
// 1/10000 of a step short of 1.
TEST(WorldRules, TheLoopsTakeAStepMoreWhereTheSumFallsShort) {
    struct Case {
        int steps, rowPoints, columnPoints;
    } const cases[] = {
        {4, 5, 5},      // quarters are exact
        {6, 7, 7},      // the sixth sum is exactly 1: no extra point
        {32, 33, 33},
        {12, 14, 13},   // the 12th sum is 0.99999988, 7e-7 short (in steps): rows 14 points, columns 13
        {46, 48, 47},   // 0.99999982 after 46 steps, 5.5e-6 short
        {93, 95, 94},   // 0.99999934, 5.5e-5 short: still within 1/10000
        {204, 206, 206},  // 0.99999917, 1.6e-4 short: the columns add their last point too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        EXPECT_EQ(rowLoopPoints(c.steps), c.rowPoints);
        EXPECT_EQ(columnLoopPoints(c.steps), c.columnPoints);
    }
}

TEST(WorldRules, DrawnGridPerLevel) {
    struct Case {
        int width, height;
        GridSize levels[kLevelCount];  // {S, T} for levels 0..3
    } const cases[] = {
        {64, 64, {{6, 6}, {8, 8}, {16, 16}, {32, 32}}},
        {256, 256, {{6, 6}, {8, 8}, {16, 16}, {32, 32}}},
        {64, 16, {{4, 9}, {4, 16}, {8, 32}, {8, 32}}},
        // 128 x 32: 36 vertices ratio 4 as above; 1024 at level 3: S = 16, T = 64.
        {128, 32, {{4, 9}, {4, 16}, {8, 32}, {16, 64}}},
        // 64 x 128, ratio 1/2: level 3 asks for S = floor(sqrt(2048)) = 45, T = 1024 / 45 = 22,
        // S = 1024 / 22 = 46, and the row loop takes 47 (see above); level 2 asks
        // S = 22, T = 11, S = 23 and draws 24 rows (23 steps sum to 0.99999982).
        // Level 0: 36 vertices, S = floor(sqrt(72)) = 8, T = 4, S = 9; level 1: S = 11,
        // T = 5, S = 12, drawn 13 (12 steps sum to 0.99999988).
        {64, 128, {{9, 4}, {13, 5}, {24, 11}, {47, 22}}},
        // 512 x 16: level 3 asks for 1024 vertices at ratio 32: S = 5, T = 204, drawn 205.
        {512, 16, {{4, 9}, {4, 16}, {4, 64}, {5, 205}}},
        // 8 x 8 holds 16 vertices at every level: 4 x 4.
        {8, 8, {{4, 4}, {4, 4}, {4, 4}, {4, 4}}},
    };
    for (const auto& c : cases) {
        for (int level = 0; level < kLevelCount; ++level) {
            SCOPED_TRACE(sizeName(c.width, c.height) + " level " + std::to_string(level));
            EXPECT_EQ(levelGrid(c.width, c.height, level), c.levels[level]);
        }
    }
    // Every square power-of-two map draws the grid it asks for.
    for (int side = 8; side <= 2048; side *= 2)
        for (int level = 0; level < kLevelCount; ++level)
            EXPECT_EQ(levelGrid(side, side, level), requestedGrid(side, side, levelSides(level))) << side;
}

Grid gridOf(int rows, int columns, std::vector<Vec3> positions) {
    Grid grid;
    grid.s = rows;
    grid.t = columns;
    grid.positions = std::move(positions);
    return grid;
}

TEST(WorldRules, SurfaceAreaSplitsEachQuadAlongItsViewerDiagonal) {
    // A flat 2 x 3 grid over 0.8 x 0.6: the area of the rectangle, 0.48.
    std::vector<Vec3> flat;
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 3; ++c) flat.push_back({-0.4f + 0.8f * c / 3, -0.3f + 0.6f * r / 2, 0.1f});
    EXPECT_NEAR(surfaceArea(gridOf(2, 3, flat)), 0.48f, 1e-6f);

    // One folded quad: (r, c) = (0, 0, 0), (r + 1, c) = (0, 1, 0), (r, c + 1) =
    // (1, 0, 0), (r + 1, c + 1) = (1, 1, 1). Split from (r + 1, c) to (r, c + 1):
    // the right triangle 1/2 and the triangle of the cross product (-1, -1, 1),
    // sqrt(3) / 2. The other diagonal would give sqrt(2).
    const Grid folded = gridOf(1, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}});
    EXPECT_NEAR(surfaceArea(folded), 0.5f + std::sqrt(3.0f) / 2, 1e-6f);
}

TEST(WorldRules, PlaceholderBoundsAtTheTestedLevels) {
    struct Case {
        int level;
        float area;
        AreaVerdict verdict;
    } const cases[] = {
        {0, 0.0f, AreaVerdict::NotTested},     // level 0 is never tested
        {0, 1000.0f, AreaVerdict::NotTested},
        {1, 0.0f, AreaVerdict::TooSmall},
        {1, 0.0019f, AreaVerdict::TooSmall},
        {2, 0.002f, AreaVerdict::Drawn},       // the bounds themselves are drawn
        {3, 384.0f, AreaVerdict::Drawn},
        {3, 384.01f, AreaVerdict::TooLarge},
        {2, 3.0f, AreaVerdict::Drawn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.area));
        EXPECT_EQ(areaVerdict(c.level, c.area), c.verdict);
        EXPECT_EQ(isPlaceholder(areaVerdict(c.level, c.area)),
                  c.verdict == AreaVerdict::TooSmall || c.verdict == AreaVerdict::TooLarge);
    }
    EXPECT_FALSE(levelTestsArea(0));
    EXPECT_TRUE(levelTestsArea(1));
}

TEST(WorldRules, PlaceholderSphereOfRadiusThreeTenths) {
    // 8 rows, 6 columns: columns 0 and 6 are the poles (0, 0, 0.3) and
    // (0, 0, -0.3); column 3 the equator, row 2 a quarter turn round: (0, 0.3, 0).
    const Grid sphere = placeholderGrid({8, 6});
    ASSERT_EQ(sphere.positions.size(), 9u * 7u);
    for (int r = 0; r <= 8; ++r) {
        EXPECT_NEAR(sphere.at(r, 0).z, 0.3f, 1e-6f);
        EXPECT_NEAR(sphere.at(r, 6).z, -0.3f, 1e-6f);
        for (int c = 0; c <= 6; ++c) {
            const Vec3 p = sphere.at(r, c);
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.3f, 1e-6f);
        }
    }
    EXPECT_NEAR(sphere.at(2, 3).x, 0.0f, 1e-6f);
    EXPECT_NEAR(sphere.at(2, 3).y, 0.3f, 1e-6f);
    // Drawn at a checked level, its area lies within the bounds: 4 pi 0.09 = 1.13 at most.
    EXPECT_EQ(areaVerdict(3, surfaceArea(placeholderGrid({32, 32}))), AreaVerdict::Drawn);
}

TEST(WorldRules, BiasedPowerOfTwoRoundsUpOnlyPastSevenQuarters) {
    struct Case {
        int side, expected;
    } const cases[] = {
        {64, 64},   {65, 64},  {96, 64},  // 96 / 64 = 1.5
        {100, 64},                        // 1.5625
        {112, 64},                        // exactly 1.75: down
        {113, 128},                       // 1.7656: up
        {7, 4},                           // 7 / 4 = 1.75
        {8, 8},     {2, 4},    {1, 4},    // never below 4
        {1792, 1024}, {1900, 2048},       // 1900 / 1024 = 1.86
        {3000, 2048},                     // above the largest side: the largest
    };
    for (const auto& c : cases) EXPECT_EQ(biasedPowerOfTwo(c.side), c.expected) << c.side;
}

TEST(WorldRules, UploadSizeAndLossless) {
    struct Case {
        int width, height;
        MapSize stored;
        bool fitted, mayBeLossless;
    } const cases[] = {
        {64, 64, {64, 64}, false, true},
        {96, 64, {64, 64}, false, true},
        {200, 50, {128, 32}, false, true},       // 1.5625 both ways: down
        {128, 128, {128, 128}, false, true},     // 16384 pixels: the lossless limit itself
        {256, 64, {256, 64}, false, true},       // 16384 too
        {256, 128, {256, 128}, false, false},
        {256, 256, {256, 256}, false, false},
        {2, 2, {4, 4}, false, true},
        // Wider than the region's 1024: scaled by 1024 / 4096 to 1024 x 16 first,
        // which has 16384 pixels.
        {4096, 64, {1024, 16}, true, true},
        // By 1024 / 1500: 1024 x 68.27, rounded 68, down to the power of two 64.
        {1500, 100, {1024, 64}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sizeName(c.width, c.height));
        const UploadSize upload = uploadSize(c.width, c.height);
        EXPECT_EQ(upload.size, c.stored);
        EXPECT_EQ(upload.fittedToRegion, c.fitted);
        EXPECT_EQ(upload.mayBeLossless, c.mayBeLossless);
    }
    // A region that allows 2048: 3000 x 3000 scales by 2048 / 3000 to 2048.
    EXPECT_EQ(uploadSize(3000, 3000, 2048).size, (MapSize{2048, 2048}));
    EXPECT_EQ(uploadSize(2048, 1024, 2048).size, (MapSize{2048, 1024}));
    EXPECT_FALSE(uploadSize(2048, 1024, 2048).fittedToRegion);
}

TEST(WorldRules, SampledSizeNowAndInOlderViewers) {
    struct Case {
        MapSize stored, now;
        int nowHalvings;
        MapSize older;
        int olderHalvings;
    } const cases[] = {
        {{64, 64}, {64, 64}, 0, {64, 64}, 0},
        {{128, 128}, {128, 128}, 0, {128, 128}, 0},
        // Up to 256 a side now as stored; older viewers halved down to 128 x 128 pixels.
        {{256, 256}, {256, 256}, 0, {128, 128}, 1},
        {{256, 64}, {256, 64}, 0, {256, 64}, 0},       // 16384 pixels
        {{256, 128}, {256, 128}, 0, {128, 64}, 1},
        // Larger both ways: halved until the shorter side is 256.
        {{512, 512}, {256, 256}, 1, {128, 128}, 2},
        {{1024, 512}, {512, 256}, 1, {128, 64}, 3},    // 256 x 128 still has 32768 pixels
        {{2048, 1024}, {512, 256}, 2, {128, 64}, 4},
        // One side at most 256: read as stored.
        {{1024, 64}, {1024, 64}, 0, {512, 32}, 1},
        {{4096, 4}, {4096, 4}, 0, {4096, 4}, 0},       // 16384 pixels
        // Never to a side of 0: 65536 x 1 would need 32768 x 0.
        {{65536, 1}, {65536, 1}, 0, {65536, 1}, 0},
        {{2048, 16}, {2048, 16}, 0, {1024, 8}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sizeName(c.stored.width, c.stored.height));
        const SampledSize now = sampledSize(c.stored);
        EXPECT_EQ(now.size, c.now);
        EXPECT_EQ(now.halvings, c.nowHalvings);
        const SampledSize older = olderSampledSize(c.stored);
        EXPECT_EQ(older.size, c.older);
        EXPECT_EQ(older.halvings, c.olderHalvings);
    }
}

// The distance at which the rounded tangent crosses a level's threshold, by
// the viewer's formula in double precision without its roundings: the
// tangent factor x radius / d'' rounds to the threshold t when it is below
// t + 0.005; d'' = d' x pi / 3 where d' = (1 - 0.1 factor) x distance, or
// d'^2 / (2 factor) below 2 x factor; the radius is 0.6 x |size| rounded to
// centimetres.
double thresholdDistance(double cut, const Vec3& size, double factor) {
    const double pi = std::acos(-1.0);
    const double radius = std::round(0.6 * std::sqrt(double(size.x) * size.x + double(size.y) * size.y +
                                                     double(size.z) * size.z) * 100) / 100;
    const double seen = factor * radius / cut / (pi / 3);  // d'
    const double ramp = 2 * factor;
    const double lengthened = seen < ramp ? std::sqrt(seen * ramp) : seen;
    return lengthened / (1 - 0.1 * factor);
}

TEST(WorldRules, LevelByDistanceAtItsThresholds) {
    struct Case {
        Vec3 size;
        float factor;
    } const cases[] = {
        {{1, 1, 1}, kOfficialLodFactor},
        {{1, 1, 1}, kFirestormLodFactor},
        {{0.5f, 0.5f, 4}, kOfficialLodFactor},
        {{0.1f, 0.1f, 0.1f}, kOfficialLodFactor},  // within the ramp below 2 m
        {{10, 10, 2}, 4.0f},
    };
    // Levels 3, 2, 1 end where the rounded tangent falls to 0.24, 0.06, 0.03.
    const double cuts[kHighestLevel] = {0.035, 0.065, 0.245};
    for (const auto& c : cases) {
        const auto reach = levelReach(c.size, c.factor);
        for (int level = 1; level <= kHighestLevel; ++level) {
            const double at = thresholdDistance(cuts[level - 1], c.size, c.factor);
            SCOPED_TRACE("level " + std::to_string(level) + " factor " + std::to_string(c.factor) + " threshold " +
                         std::to_string(at));
            // The viewer's roundings move a threshold by at most a centimetre or two.
            EXPECT_GE(levelAtDistance(static_cast<float>(at - 0.03), c.size, c.factor), level);
            EXPECT_LT(levelAtDistance(static_cast<float>(at + 0.03), c.size, c.factor), level);
            const float last = reach[static_cast<std::size_t>(level - 1)];
            EXPECT_NEAR(last, at, 0.021);
            // The reach is the last centimetre: one more and the level drops.
            EXPECT_GE(levelAtDistance(last, c.size, c.factor), level);
            EXPECT_LT(levelAtDistance(last + 0.01f, c.size, c.factor), level);
        }
    }
    // A 1 m cube under the official factor (its thresholds by the formula above
    // 4.504, 16.976 and 31.528 m): at its centre the level is 3, a kilometre away 0.
    EXPECT_EQ(levelAtDistance(0, {1, 1, 1}, kOfficialLodFactor), 3);
    EXPECT_EQ(levelAtDistance(1000, {1, 1, 1}, kOfficialLodFactor), 0);
    // The distance is taken in centimetres, rounded: 4.504 is 4.50, still level
    // 3 (tangent 1.04 / 4.24 = 0.2453 rounds to 0.25), 4.506 is 4.51 (1.04 / 4.25
    // = 0.2447 rounds to 0.24): level 2.
    EXPECT_EQ(levelAtDistance(4.504f, {1, 1, 1}, kOfficialLodFactor), 3);
    EXPECT_EQ(levelAtDistance(4.506f, {1, 1, 1}, kOfficialLodFactor), 2);
}

TEST(WorldRules, PixelsEachLevelReads) {
    // 64 x 64 at level 0: 6 x 6 quads; column c reads floor(c / 6 x 64):
    // 0, 10, 21, 32, 42, 53 and 64, which a sphere wraps to 0; rows the same,
    // except rows 0 and 6, the poles at (32, 0) and (32, 63).
    const std::vector<int> at = {0, 10, 21, 32, 42, 53};
    std::vector<PixelPosition> expected;
    for (int c = 0; c <= 6; ++c) expected.push_back({32, 0});
    for (int r = 1; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) expected.push_back({at[c], at[r]});
        expected.push_back({0, at[r]});
    }
    for (int c = 0; c <= 6; ++c) expected.push_back({32, 63});
    EXPECT_EQ(levelPixels(64, 64, 0, SculptType::Sphere, false, false), expected);

    // Mirrored, a plane reads its columns from the right: 63 (64 kept on the
    // last pixel), 53, 42, 32, 21, 10, 0.
    const auto mirrored = levelPixels(64, 64, 0, SculptType::Plane, true, false);
    ASSERT_EQ(mirrored.size(), 49u);
    const int reversed[] = {63, 53, 42, 32, 21, 10, 0};
    for (int c = 0; c <= 6; ++c) EXPECT_EQ(mirrored[static_cast<std::size_t>(7 + c)], (PixelPosition{reversed[c], 10}));

    // 64 x 16 at level 3: 32 x 8 quads, so 33 x 9 pixels.
    EXPECT_EQ(levelPixels(64, 16, 3, SculptType::Torus, false, false).size(), 33u * 9u);
}

}  // namespace
}  // namespace vorlan::sculpt
