// What a renderer draws of a mesh: the drawing rules of the face groups turned
// into one vertex list and a triangle index list, so a GPU renderer needs no
// knowledge of face groups. Pure data; no Qt, no OpenGL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/mesh.h"

namespace vorlan::model {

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
DrawGeometry buildDrawGeometry(const MeshObjectList& meshObjects);

// The same drawing with each set of bit-for-bit identical vertices stored once
// (the first of the set, in drawing order) and the indices renumbered to match:
// the triangles and their corners are exactly those of buildDrawGeometry. Built
// directly, so a large model never holds one vertex per corner. Same errors.
DrawGeometry buildMergedDrawGeometry(const MeshObjectList& meshObjects);

// Takes a drawing as it is built, in pieces, so that neither the mesh's lists
// nor the drawing are ever held whole beside the taker's own copy (a GPU's
// buffers).
class DrawingSink {
public:
    virtual ~DrawingSink() = default;
    // The next triangles, every three entries one, in drawing order, numbering
    // the vertices of the lists handed over after them; called any number of
    // times, first.
    virtual void triangles(const std::uint32_t* indices, std::size_t count) = 0;
    // Then each vertex list once, in this order and of one length: vertex k
    // is positions[k], normals[k], texCoords[k]. Only the entries the
    // triangles number are drawn; the others hold any values. The taker may
    // call letGo(n) once it will not read entries [0, n) again: a list the
    // drawing made, or the mesh's own when it is taken apart, then gives
    // their memory back at once (whole huge pages, which then read as zero),
    // so a taker that copies a list piece by piece never holds it twice.
    using LetGo = std::function<void(std::size_t count)>;
    virtual void positions(const Vector3f* positions, std::size_t count, const LetGo& letGo) = 0;
    virtual void normals(const Vector3f* normals, std::size_t count, const LetGo& letGo) = 0;
    virtual void texCoords(const TexPoint* texCoords, std::size_t count, const LetGo& letGo) = 0;
};

// The drawing of buildDrawGeometry (the same triangles, corner for corner, with
// the same values): vertex p is the mesh's position p, with the normal and
// texture coordinate of its first drawn corner, then one vertex per other
// combination of normal and texture coordinate met at a position (found by
// their indices, never by value). A vertex list that is the mesh's own list
// (every drawn position with its own normal or texture coordinate, as "f
// 7/7/7" makes it) is handed over as it is, without a copy. Every list is read
// in order, or through the positions in order. Several mesh objects (the
// reader makes one) take buildMergedDrawGeometry's road. Same errors.
void buildDrawing(const MeshObjectList& meshObjects, DrawingSink& sink);
// buildDrawing that takes the mesh apart as it reads it: each list gives its
// memory back once the drawing no longer needs it, and the mesh object list is
// left empty, also after an error, so the mesh and the drawing together never
// take much more than the mesh did.
void consumeIntoDrawing(MeshObjectList& meshObjects, DrawingSink& sink);

}  // namespace vorlan::model
