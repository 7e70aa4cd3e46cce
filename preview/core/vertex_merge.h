// Merging the drawing's identical vertices. The model's drawing has one vertex
// per polygon corner, so every vertex shared by k polygons is there k times;
// merged, the GPU stores and shades each once. Identical means bit for bit, so
// the picture cannot change.
#pragma once

#include "model/draw.h"

namespace vorlan::preview {

// Keeps the first of every set of identical vertices, in their order, and
// renumbers the indices; the triangles and their order stay as they were.
void MergeIdenticalVertices(model::DrawGeometry& geometry);

}  // namespace vorlan::preview
