// A plain reference for merging the drawing's identical vertices, against which
// the renderer's one-pass merged drawing is checked. Identical means bit for
// bit, so the picture cannot change.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "model/draw.h"

namespace vorlan::preview::test {

// Keeps the first of every set of identical vertices, in their order, and
// renumbers the indices; the triangles and their order stay as they were.
inline void mergeIdenticalVertices(model::DrawGeometry& geometry) {
    using Bits = std::array<std::uint32_t, 8>;
    static_assert(sizeof(Bits) == sizeof(model::DrawVertex));
    std::map<Bits, std::uint32_t> kept;
    std::vector<std::uint32_t> renumbered(geometry.vertices.size());
    std::vector<model::DrawVertex> vertices;
    for (std::size_t i = 0; i < geometry.vertices.size(); ++i) {
        Bits bits;
        std::memcpy(bits.data(), &geometry.vertices[i], sizeof bits);
        const auto [at, inserted] = kept.try_emplace(bits, static_cast<std::uint32_t>(vertices.size()));
        if (inserted) vertices.push_back(geometry.vertices[i]);
        renumbered[i] = at->second;
    }
    geometry.vertices = std::move(vertices);
    for (auto& index : geometry.indices)
        if (index < renumbered.size()) index = renumbered[index];
}

}  // namespace vorlan::preview::test
