/*
 * Follows a sculpt map through upload and sampling, reads the resulting picture as a grid at each
 * detail level, and puts the outcome into sentences. checkMap works out the sizes, rescales the
 * pixels where a size differs, fills the level and distance entries, and then passes the same
 * WorldCheck to three helpers that append their texts. Two of those helpers read what was filled
 * in before, so they have to run last. checkReport formats a finished WorldCheck and applies no
 * rule again.
 */
#include "sculpt/world_check.h"

#include <algorithm>
#include <cmath>

#include "sculpt/private/number_text.h"

namespace vorlan::sculpt {

namespace {

std::string sizeText(MapSize size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// Columns come before rows, the reverse of GridSize's member order, so the text lines up with
// width x height: s = 8, t = 32 reads "32 x 8".
std::string gridText(GridSize grid) { return std::to_string(grid.t) + " x " + std::to_string(grid.s); }

std::string pixelText(PixelPosition at) { return "(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")"; }

// Averages the source pixels each target pixel covers, weighted by how much
// of each it covers: this program's own scaling, close to but not the
// viewer's (whose filter and JPEG 2000 levels it does not repeat).
Pixels resampled(const Pixels& from, MapSize to) {
    Pixels out(to.width, to.height);
    // Source pixels per target pixel, which may be a fraction: 3 columns scaled to 2 give 1.5, so
    // target column 0 takes source column 0 whole and half of column 1. When the picture grows the
    // value is below 1, and neighbouring targets share a source pixel.
    const double across = static_cast<double>(from.width) / to.width;
    const double up = static_cast<double>(from.height) / to.height;
    for (int y = 0; y < to.height; ++y) {
        // Row 0 is the bottom of the picture, so `top` is the smaller row index of the span and
        // `bottom` the larger.
        const double top = y * up, bottom = (y + 1) * up;
        for (int x = 0; x < to.width; ++x) {
            const double left = x * across, right = (x + 1) * across;
            double sum[3] = {0, 0, 0};
            double weight = 0;
            // The cast rounds down to the source row in which the span begins. The test against
            // from.height keeps a span end that rounding pushed past the picture from reading
            // outside the data.
            for (int sy = static_cast<int>(top); sy < from.height && sy < bottom; ++sy) {
                const double h = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
                for (int sx = static_cast<int>(left); sx < from.width && sx < right; ++sx) {
                    const double w = (std::min<double>(sx + 1, right) - std::max<double>(sx, left)) * h;
                    const Rgb& c = from.at(sx, sy);
                    sum[0] += w * c.r;
                    sum[1] += w * c.g;
                    sum[2] += w * c.b;
                    weight += w;
                }
            }
            // Dividing by the weight actually gathered gives a mean of channel values, which stays
            // within 0..255 and so fits the byte.
            const auto channel = [&](double s) { return static_cast<std::uint8_t>(std::lround(s / weight)); };
            out.at(x, y) = {channel(sum[0]), channel(sum[1]), channel(sum[2])};
        }
    }
    return out;
}

// Level 0 can add nothing here: areaVerdict leaves it NotTested, which is no placeholder.
void addFindings(WorldCheck& check) {
    for (int level = kHighestLevel; level >= 0; --level) {
        const LevelCheck& l = check.levels[static_cast<std::size_t>(level)];
        if (!isPlaceholder(l.verdict)) continue;
        const bool small = l.verdict == AreaVerdict::TooSmall;
        check.findings.push_back("level " + std::to_string(level) + " (" + gridText(l.grid) +
                                 " quads) draws the placeholder sphere: its surface area " +
                                 significantText(l.area, 4) + " is " + (small ? "below " : "above ") +
                                 significantText(small ? kMinSurfaceArea : kMaxSurfaceArea, 4) +
                                 (small ? " (the map is too flat or too small)" : " (the map folds too much)"));
    }
}

void addWorldWarnings(WorldCheck& check) {
    const UploadSize& upload = check.upload;
    if (upload.fittedToRegion)
        check.warnings.push_back("a side is larger than " + std::to_string(kRegionDefaultMaxSide) +
                                 " pixels: the uploader first scales the map down to fit " +
                                 std::to_string(kRegionDefaultMaxSide) + " (" + std::to_string(kUploadMaxSide) +
                                 " where the region allows it), keeping its shape");
    // For example, a side of 100 is stored as 64 because 100 / 64 is not above 1.75, while a side
    // of 120 (1.875) goes up to 128.
    if (!(upload.size == check.map))
        check.warnings.push_back("the upload stores this " + sizeText(check.map) + " map as " + sizeText(upload.size) +
                                 " pixels (each side to a power of two), and the vertices read the scaled picture");
    if (!upload.mayBeLossless)
        check.warnings.push_back("the upload is lossy: a picture of more than 128 x 128 pixels is always compressed "
                                 "with loss, which moves the vertices by amounts that cannot be known before the upload");
    // Each halving doubles the block of stored pixels behind one sampled pixel: a stored 1024 x
    // 1024 picture is halved twice to 256 x 256, one pixel for 4 x 4.
    if (check.sampled.halvings > 0)
        check.warnings.push_back("the viewer samples the stored " + sizeText(upload.size) + " picture at " +
                                 sizeText(check.sampled.size) + " pixels once its texture system settles (one pixel for " +
                                 std::to_string(1 << check.sampled.halvings) + " x " +
                                 std::to_string(1 << check.sampled.halvings) + ")");
    // Tested apart from the current rule because the limits differ: a stored 256 x 256 picture is
    // now sampled whole, but the older rule halves it once to stay within 128 x 128 pixels.
    if (check.olderSampled.halvings > 0)
        check.warnings.push_back("viewers before 7.1.10 (Firestorm before 7.1.11) sample the stored " +
                                 sizeText(upload.size) + " picture at " + sizeText(check.olderSampled.size) +
                                 " pixels (one pixel for " + std::to_string(1 << check.olderSampled.halvings) + " x " +
                                 std::to_string(1 << check.olderSampled.halvings) + ")");
    if (check.areasEstimated)
        check.warnings.push_back("the surface areas are of the map scaled by this program to " +
                                 sizeText(check.sampled.size) + " pixels; the world's scaling differs a little");
    // The grid depends on pixel count and side ratio, and scaling can change both: a 48 x 48 map
    // offers 576 vertices, but stored at 32 x 32 it offers 256.
    const GridSize own = levelGrid(check.map.width, check.map.height, kHighestLevel);
    const GridSize world = check.levels[kHighestLevel].grid;
    if (!(own == world))
        check.warnings.push_back("the world's level 3 draws " + gridText(world) + " quads, not the " + gridText(own) +
                                 " this map's own size gives");
}

// Looks at the map as given, not at the scaled picture, so the warnings describe edges the user
// can find in their own file.
void addShapeWarnings(const Pixels& map, SculptType type, WorldCheck& check) {
    const std::string name(typeName(type));
    if (wrapsAround(type) && !leftAndRightMeet(map))
        check.shapeWarnings.push_back("the left and right pixel columns lie apart: the " + name +
                                      " joins them at its seam");
    if (type == SculptType::Torus && !bottomAndTopMeet(map))
        check.shapeWarnings.push_back("the bottom and top pixel rows lie apart: the torus joins them at its seam");
    if (type == SculptType::Sphere) {
        const GridSize grid = levelGrid(map.width, map.height, kHighestLevel);
        for (const int r : {0, grid.s}) {
            // samplePixel supplies the pole's row as well as its pixel, so the row tested below is
            // the one the viewer reads from.
            const PixelPosition pole = samplePixel(r, 0, grid, map.width, map.height, type, false, false);
            if (rowIsOneColour(map, pole.y)) continue;
            check.shapeWarnings.push_back(std::string(r == 0 ? "the bottom" : "the top") +
                                          " pixel row is not one colour: the sphere's pole is pixel " +
                                          pixelText(pole) + " alone");
        }
    }
}

std::string verdictText(const LevelCheck& l) {
    switch (l.verdict) {
        case AreaVerdict::NotTested: return "drawn (the area is not tested at level 0)";
        case AreaVerdict::Drawn: return "drawn";
        case AreaVerdict::TooSmall: return "the placeholder sphere (below " + significantText(kMinSurfaceArea, 4) + ")";
        case AreaVerdict::TooLarge: return "the placeholder sphere (above " + significantText(kMaxSurfaceArea, 4) + ")";
    }
    // Reached only by a value without a case above; a verdict added to the enum needs its own
    // case, or it is reported as drawn.
    return "drawn";
}

}  // namespace

WorldCheck checkMap(const Pixels& map, const CheckOptions& options, const std::string& mapName) {
    WorldCheck check;
    check.map = {map.width, map.height};
    check.upload = uploadSize(map.width, map.height);
    check.sampled = sampledSize(check.upload.size);
    check.olderSampled = olderSampledSize(check.upload.size);
    check.primSize = options.primSize;

    Pixels world;
    // Points at the caller's map until a scaled copy is needed, which avoids copying a picture
    // that keeps its size.
    const Pixels* seen = &map;
    if (!(check.upload.size == check.map) || !(check.sampled.size == check.map)) {
        // The two scalings run in the world's order, upload first and sampling second. A 1000 x
        // 1000 map becomes 1024 x 1024 and then 256 x 256.
        world = resampled(map, check.upload.size);
        if (!(check.sampled.size == check.upload.size)) world = resampled(world, check.sampled.size);
        seen = &world;
        check.areasEstimated = true;
    }

    for (int level = 0; level < kLevelCount; ++level) {
        LevelCheck& l = check.levels[static_cast<std::size_t>(level)];
        l.level = level;
        l.sides = levelSides(level);
        // The scale keeps its default of 1, so the area is that of the unit prim, as the limits
        // expect; primSize affects the distances alone.
        ImportOptions read;
        read.type = options.type;
        read.mirror = options.mirror;
        read.invert = options.invert;
        read.detail = l.sides;
        const Grid grid = gridFromPixels(*seen, read, mapName);
        l.grid = {grid.s, grid.t};
        l.area = surfaceArea(grid);
        l.verdict = areaVerdict(level, l.area);
        // Uses the size of the picture just read, so these positions index the sampled picture and
        // not the caller's map.
        l.pixels = levelPixels(seen->width, seen->height, level, options.type, options.mirror, options.invert);
    }
    check.reach = {LodReach{kOfficialLodFactor, levelReach(options.primSize, kOfficialLodFactor)},
                   LodReach{kFirestormLodFactor, levelReach(options.primSize, kFirestormLodFactor)}};

    addFindings(check);
    addWorldWarnings(check);
    addShapeWarnings(map, options.type, check);
    return check;
}

std::string checkReport(const WorldCheck& check) {
    std::string report = "Upload: " + sizeText(check.upload.size) + " pixels, " +
                         (check.upload.mayBeLossless ? "lossless if the uploader ticks \"lossless\"" : "lossy") + "\n";
    report += "Sampled: " + sizeText(check.sampled.size) + " pixels\n";
    for (int level = kHighestLevel; level >= 0; --level) {
        const LevelCheck& l = check.levels[static_cast<std::size_t>(level)];
        report += "Level " + std::to_string(level) + ": " + gridText(l.grid) + " quads, surface area " +
                  significantText(l.area, 4) + ": " + verdictText(l) + "\n";
    }
    const std::string prim = shortestText(check.primSize.x) + " x " + shortestText(check.primSize.y) + " x " +
                             shortestText(check.primSize.z) + " m prim";
    // levelReach stores level n at index n - 1, hence reach[2] for level 3. Level 0 has no entry,
    // being whatever lies beyond reach[0].
    for (const LodReach& r : check.reach) {
        report += "Distance, " + prim + ", LOD factor " + shortestText(r.lodFactor) +
                  (r.lodFactor == kOfficialLodFactor ? " (official viewer)" : " (Firestorm)") + ": level 3 up to " +
                  decimalsText(r.reach[2], 2) + " m, 2 up to " + decimalsText(r.reach[1], 2) + " m, 1 up to " +
                  decimalsText(r.reach[0], 2) + " m, 0 farther\n";
    }
    // Each line above ends in a newline; the last one is dropped so the caller decides what
    // follows the report.
    report.pop_back();
    return report;
}

}  // namespace vorlan::sculpt
