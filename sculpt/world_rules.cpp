#include "sculpt/world_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "convert/error.h"

namespace vorlan::sculpt {

namespace {

// The level thresholds of the rounded tangent, 0.03 doubled and multiplied by
// 8 in single precision. (LLVolumeLODGroup::mDetailThresholds)
constexpr float kBaseThreshold = 0.03f;
constexpr float kLevelThresholds[kHighestLevel] = {kBaseThreshold, 2 * kBaseThreshold, 8 * kBaseThreshold};

// Pi in single precision, as the viewer spells it (F_PI).
constexpr float kPi = 3.1415926535897932384626433832795f;

// The farthest distance searched for a level's reach: 100 km in centimetres,
// beyond any prim's level 0 under any factor the viewers allow.
constexpr int kFarthestCentimetres = 10'000'000;

// A value rounded to the nearest multiple of `nearest`, in single precision
// as the viewer rounds. (ll_round)
float roundTo(float value, float nearest) {
    return static_cast<float>(std::floor(value * (1.0f / nearest) + 0.5f)) * nearest;
}

void checkLevel(int level) {
    if (level < 0 || level > kHighestLevel)
        throw detailLevelError(level);
}

}  // namespace

float levelDetail(int level) {
    checkLevel(level);
    constexpr float kDetails[kLevelCount] = {1.0f, 1.5f, 2.5f, 4.0f};
    return kDetails[level];
}

int sculptSides(float detail) {
    if (detail <= 1.0f) return 6;
    if (detail <= 2.0f) return 8;
    if (detail <= 3.0f) return 16;
    return 32;
}

int levelSides(int level) { return sculptSides(levelDetail(level)); }

int levelOfSides(int sides) {
    for (int level = 0; level < kLevelCount; ++level)
        if (levelSides(level) == sides) return level;
    return -1;
}

GridSize requestedGrid(int width, int height, int sides) {
    const int levelVertices = sides * sides;
    const int mapVertices = static_cast<int>(static_cast<long long>(width) * height / 4);
    const int vertices = mapVertices > 0 ? std::min(levelVertices, mapVertices) : levelVertices;
    const float ratio = (width == 0 || height == 0) ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
    int s = static_cast<int>(std::sqrt(static_cast<float>(vertices) / ratio));
    s = std::max(s, 4);
    int t = vertices / s;
    t = std::max(t, 4);
    s = vertices / t;
    return {s, t};
}

int rowLoopPoints(int steps) {
    // The path begins with a point at 0, takes the next whole step, and adds
    // points while the running sum stays below 1; a last point sits at 1.
    steps = std::max(steps, 1);
    const float step = 1.0f / static_cast<float>(steps);
    float t = step;
    t = static_cast<float>(static_cast<int>(t * static_cast<float>(steps))) / static_cast<float>(steps);
    int points = 1;
    while (t < 1.0f) {
        ++points;
        t += step;
    }
    return points + 1;
}

int columnLoopPoints(int steps) {
    // The profile puts a point at 0, adds points while the running sum stays
    // below 1, and one at 1 unless the last one already lies within 1/10000
    // of a step of it.
    if (steps < 1) return 0;
    const float step = 1.0f / static_cast<float>(steps);
    int points = 1;
    float t = step;
    while (t < 1.0f) {
        ++points;
        t += step;
    }
    const float rest = (1.0f - (t - step)) * static_cast<float>(steps);
    if (rest > 0.0001f) ++points;
    return points;
}

GridSize drawnGrid(int width, int height, int sides) {
    const GridSize asked = requestedGrid(width, height, sides);
    // A grid with no row asks for none; the loops are not walked.
    if (asked.s < 1 || asked.t < 1) return asked;
    return {rowLoopPoints(asked.s) - 1, columnLoopPoints(asked.t) - 1};
}

GridSize levelGrid(int width, int height, int level) { return drawnGrid(width, height, levelSides(level)); }

float surfaceArea(const Grid& grid) {
    const auto length = [](float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); };
    float area = 0.0f;
    for (int r = 0; r < grid.s; ++r) {
        for (int c = 0; c < grid.t; ++c) {
            const Vec3& p1 = grid.at(r, c);
            const Vec3& p2 = grid.at(r + 1, c);
            const Vec3& p3 = grid.at(r, c + 1);
            const Vec3& p4 = grid.at(r + 1, c + 1);
            // Twice the triangles (p1, p2, p3) and (p4, p2, p3) as cross products.
            const Vec3 a{p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
            const Vec3 b{p1.x - p3.x, p1.y - p3.y, p1.z - p3.z};
            const Vec3 d{p4.x - p2.x, p4.y - p2.y, p4.z - p2.z};
            const Vec3 e{p4.x - p3.x, p4.y - p3.y, p4.z - p3.z};
            const float first = length(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
            const float second = length(d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x);
            area += (first + second) / 2.0f;
        }
    }
    return area;
}

bool levelTestsArea(int level) { return levelDetail(level) > 1.0f; }

AreaVerdict areaVerdict(int level, float area) {
    if (!levelTestsArea(level)) return AreaVerdict::NotTested;
    if (area < kMinSurfaceArea) return AreaVerdict::TooSmall;
    if (area > kMaxSurfaceArea) return AreaVerdict::TooLarge;
    return AreaVerdict::Drawn;
}

bool isPlaceholder(AreaVerdict verdict) { return verdict == AreaVerdict::TooSmall || verdict == AreaVerdict::TooLarge; }

Grid placeholderGrid(GridSize size) {
    Grid grid;
    grid.s = size.s;
    grid.t = size.t;
    grid.positions.resize(static_cast<std::size_t>(size.s + 1) * static_cast<std::size_t>(size.t + 1));
    const double pi = std::acos(-1.0);
    for (int r = 0; r <= size.s; ++r) {
        const double around = 2 * pi * r / std::max(size.s, 1);
        for (int c = 0; c <= size.t; ++c) {
            const double down = pi * c / std::max(size.t, 1);
            grid.at(r, c) = {static_cast<float>(std::sin(down) * std::cos(around) * kPlaceholderRadius),
                             static_cast<float>(std::sin(down) * std::sin(around) * kPlaceholderRadius),
                             static_cast<float>(std::cos(down) * kPlaceholderRadius)};
        }
    }
    return grid;
}

int biasedPowerOfTwo(int side, int maxSide) {
    int larger = maxSide;
    int smaller = maxSide;
    while (smaller > side && smaller > kUploadMinSide) {
        larger = smaller;
        smaller >>= 1;
    }
    return static_cast<float>(side) / static_cast<float>(smaller) > 1.75f ? larger : smaller;
}

namespace {

// The power of two at or below a side, from 4096 down, never below 4.
// (LLImageRaw::contractDimToPowerOfTwo)
int powerOfTwoBelow(int side) {
    int power = 4096;
    while (power > side && power > kUploadMinSide) power >>= 1;
    return power;
}

}  // namespace

UploadSize uploadSize(int width, int height, int regionMaxSide) {
    UploadSize upload;
    int w = width;
    int h = height;
    if (w > regionMaxSide || h > regionMaxSide) {
        const float scale = std::min(static_cast<float>(regionMaxSide) / static_cast<float>(w),
                                     static_cast<float>(regionMaxSide) / static_cast<float>(h));
        w = powerOfTwoBelow(std::clamp(static_cast<int>(std::lround(static_cast<float>(w) * scale)), kUploadMinSide, regionMaxSide));
        h = powerOfTwoBelow(std::clamp(static_cast<int>(std::lround(static_cast<float>(h) * scale)), kUploadMinSide, regionMaxSide));
        upload.fittedToRegion = true;
    }
    upload.size = {biasedPowerOfTwo(w), biasedPowerOfTwo(h)};
    upload.mayBeLossless = static_cast<long long>(upload.size.width) * upload.size.height <= kLosslessMaxPixels;
    return upload;
}

SampledSize sampledSize(MapSize stored) {
    if (stored.width <= kSculptKeptSide || stored.height <= kSculptKeptSide) return {stored, 0};
    // The discard level the texture asks for: the whole part of the smaller of
    // log2(side / 256), counted in whole numbers so that every system agrees
    // (a stored picture's sides are powers of two, where the logarithms are exact).
    const int shorter = std::min(stored.width, stored.height);
    int halvings = 0;
    while ((static_cast<long long>(kSculptKeptSide) << (halvings + 1)) <= shorter) ++halvings;
    return {{std::max(stored.width >> halvings, 1), std::max(stored.height >> halvings, 1)}, halvings};
}

SampledSize olderSampledSize(MapSize stored) {
    constexpr long long kMaxPixels = 128 * 128;
    int halvings = 0;
    while (static_cast<long long>(stored.width >> halvings) * (stored.height >> halvings) > kMaxPixels) ++halvings;
    if (halvings > 0 && ((stored.width >> halvings) == 0 || (stored.height >> halvings) == 0)) --halvings;
    return {{stored.width >> halvings, stored.height >> halvings}, halvings};
}

float lodRadius(const Vec3& primSize) {
    const float x = 0.6f * primSize.x;
    const float y = 0.6f * primSize.y;
    const float z = 0.6f * primSize.z;
    return std::sqrt(x * x + y * y + z * z);
}

int levelAtDistance(float distance, const Vec3& primSize, float lodFactor) {
    float seen = roundTo(distance, 0.01f);
    seen *= 1.0f - lodFactor * 0.1f;
    const float ramp = lodFactor * 2;
    if (seen < ramp) {
        // Nearer than the ramp the distance shrinks faster, so close prims keep their detail.
        seen *= 1.0f / ramp;
        seen *= seen;
        seen *= ramp;
    }
    seen *= kPi / 3.0f;
    seen = roundTo(seen, 0.01f);
    // Closer than half a centimetre the viewer's tangent is infinite.
    if (seen <= 0.0f) return kHighestLevel;
    const float tangent = lodFactor * roundTo(lodRadius(primSize), 0.01f) / seen;
    const float rounded = roundTo(tangent, 0.01f);
    for (int level = 0; level < kHighestLevel; ++level)
        if (rounded <= kLevelThresholds[level]) return level;
    return kHighestLevel;
}

std::array<float, kHighestLevel> levelReach(const Vec3& primSize, float lodFactor) {
    // The float nearest to the centimetre, which the viewer's rounding keeps.
    const auto at = [](int centimetres) { return static_cast<float>(centimetres) / 100.0f; };
    std::array<float, kHighestLevel> reach{};
    for (int level = 1; level <= kHighestLevel; ++level) {
        // The level only falls with distance: the last centimetre at or above it.
        int near = 0;
        int far = kFarthestCentimetres;
        if (levelAtDistance(at(far), primSize, lodFactor) >= level) {
            reach[static_cast<std::size_t>(level - 1)] = at(far);
            continue;
        }
        while (far - near > 1) {
            const int middle = near + (far - near) / 2;
            if (levelAtDistance(at(middle), primSize, lodFactor) >= level)
                near = middle;
            else
                far = middle;
        }
        reach[static_cast<std::size_t>(level - 1)] = at(near);
    }
    return reach;
}

std::vector<PixelPosition> levelPixels(int width, int height, int level, SculptType type, bool mirror, bool invert) {
    const GridSize grid = levelGrid(width, height, level);
    std::vector<PixelPosition> pixels;
    if (grid.s < 1 || grid.t < 1) return pixels;
    pixels.reserve(static_cast<std::size_t>(grid.s + 1) * static_cast<std::size_t>(grid.t + 1));
    for (int r = 0; r <= grid.s; ++r)
        for (int c = 0; c <= grid.t; ++c) pixels.push_back(samplePixel(r, c, grid, width, height, type, mirror, invert));
    return pixels;
}

}  // namespace vorlan::sculpt
