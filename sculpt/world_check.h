// The world's verdict on one sculpt map: the rules of world_rules.h applied to
// the picture as the world will store and sample it, with the findings that
// keep the world from drawing it as intended and the warnings worth knowing,
// each a plain sentence. vorlan-cli's `sculpt check` and the export's report
// print it; the window shows the same.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sculpt/sculpt_map.h"
#include "sculpt/world_rules.h"

namespace vorlan::sculpt {

struct CheckOptions {
    SculptType type = SculptType::Sphere;
    bool mirror = false;
    bool invert = false;
    Vec3 primSize{1, 1, 1};  // metres, for the distances at which the level changes
};

struct LevelCheck {
    int level = 0;
    int sides = 0;
    GridSize grid;     // on the sampled picture
    float area = 0;    // the grid's surface area in the unit prim
    AreaVerdict verdict = AreaVerdict::NotTested;
    std::vector<PixelPosition> pixels;  // the pixel each vertex reads on the sampled picture (levelPixels)
};

struct LodReach {
    float lodFactor = kOfficialLodFactor;
    std::array<float, kHighestLevel> reach{};  // levelReach
};

struct WorldCheck {
    MapSize map;                // the picture as given
    UploadSize upload;          // as the world stores it
    SampledSize sampled;        // as the current viewer samples the stored picture
    SampledSize olderSampled;   // as viewers before 7.1.10 sampled it
    // The stored or the sampled picture has another size than the map, so the
    // areas are of the map scaled by this program's own averaging, which
    // differs a little from the viewer's scaling.
    bool areasEstimated = false;
    std::array<LevelCheck, kLevelCount> levels;  // by level, 0 first
    Vec3 primSize{1, 1, 1};
    std::array<LodReach, 2> reach;  // under the official viewer's and Firestorm's default factor
    // What keeps the world from drawing the map as intended (a placeholder).
    std::vector<std::string> findings;
    // What the world changes or may change: scaling, loss, a reduced sample,
    // another grid than the map's own size gives.
    std::vector<std::string> warnings;
    // Edges of the map that the type joins but that lie apart, and a sphere's
    // pole rows that are not one colour (the export says these of its model).
    std::vector<std::string> shapeWarnings;

    bool drawnAsIntended() const { return findings.empty(); }
};

// Checks `map` (at least 2 x 2 pixels) as the world will have it. Throws
// vorlan::Error naming `mapName` for a map the viewer makes no grid of.
WorldCheck checkMap(const Pixels& map, const CheckOptions& options, const std::string& mapName);

// The report: the upload, the sampled size, each level from the highest with
// its grid, area and verdict, and the distances at which the level changes,
// one a line; no findings or warnings.
std::string checkReport(const WorldCheck& check);

}  // namespace vorlan::sculpt
