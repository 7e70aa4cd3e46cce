// From a grid model to a sculpt map: the grid found through the faces' texture
// coordinates, its positions quantised into the bounding box, each vertex on
// the pixel the viewer reads for it and the pixels between them blended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/line_list.h"
#include "model/mesh.h"
#include "sculpt/sculpt_map.h"

namespace vorlan::sculpt {

// The grid of a mesh object. Every face corner's texture coordinate (u, v) must
// lie on (c / T, r / S) for whole c and r, T and S following from the distinct
// values; each grid point must carry exactly one position. Throws vorlan::Error
// naming `modelName` and what is missing or which corner is off the grid.
Grid gridFromMesh(const model::MeshObject& mesh, const std::string& modelName);


struct ExportOptions {
    std::optional<SculptType> type;  // recognised from the grid when not given
    int width = 0;                   // 0 x 0: 2T x 2S
    int height = 0;
};

struct ExportResult {
    Pixels map;
    SculptType type = SculptType::Sphere;
    std::string typeReason;  // "given", or why the grid was recognised as the type
    Vec3 size;               // max - min per axis, in the model's units
    Vec3 offset;             // the box's centre
    GridSize grid;           // the model's quads
    // Things the map cannot keep as the model has them (a seam that does not
    // meet, a pole that is no point, a size the viewer reads as another grid).
    std::vector<std::string> warnings;
};

// Per axis: round(255 * (p - min) / (max - min)), 128 for an axis of no extent.
// Throws vorlan::Error naming `modelName` for a position that is not finite or
// a picture size too small to give every vertex its own pixel.
ExportResult exportMap(const Grid& grid, const ExportOptions& options, const std::string& modelName);

// The type the grid's shape shows, and why: column T equal to column 0 wraps
// around; row S also equal to row 0 is a torus, rows 0 and S each one point a
// sphere, otherwise a cylinder; a grid that does not wrap is a plane. Equal
// means equal once quantised as the map would hold it.
TypeFinding recognizeType(const Grid& grid);

}  // namespace vorlan::sculpt
