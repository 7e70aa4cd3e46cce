// What a renderer draws of a mesh: the drawing rules of the face groups turned
// into one vertex list and a triangle index list, so a GPU renderer needs no
// knowledge of face groups. Pure data; no Qt, no OpenGL.
#pragma once

#include <cstdint>
#include <vector>

namespace vorlan::model {

class TMeshObjectList;

// One drawn corner, with the normal and texture coordinate current at that
// corner (a corner without one carries the value set last; drawing starts from
// OpenGL's defaults, normal (0, 0, 1) and texture coordinate (0, 0)).
struct DrawVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
};

struct DrawGeometry {
    std::vector<DrawVertex> vertices;
    // Every three entries are one triangle, wound as the model winds it
    // (polygons as fans from their first corner, strips with alternate winding).
    std::vector<std::uint32_t> indices;
};

// Builds the drawing of every visible mesh object in face-group mode, groups in
// list order. Pending corners are not drawn; a polygon with an index outside
// its list is skipped whole. Throws the model's consistency error "Number of
// Vertices does not match number of Normals or Texture coordinates." when a
// group's index lists differ in length.
DrawGeometry buildDrawGeometry(const TMeshObjectList& meshObjects);

// The same drawing with each set of bit-for-bit identical vertices stored once
// (the first of the set, in drawing order) and the indices renumbered to match:
// the triangles and their corners are exactly those of buildDrawGeometry. Built
// directly, so a large model never holds one vertex per corner. Same errors.
DrawGeometry buildMergedDrawGeometry(const TMeshObjectList& meshObjects);

}  // namespace vorlan::model
