/*
 * Compacts the vertex array in place through a temporary hash table, then rewrites the indices
 * through an old-to-new number map. Hash and comparison both work on raw bytes, so 0.0 and -0.0
 * stay different vertices.
 */
#include "preview/core/vertex_merge.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vorlan::preview {

namespace {

static_assert(sizeof(model::DrawVertex) == 32, "DrawVertex is hashed as eight 32-bit words");

std::uint64_t hashVertex(const model::DrawVertex& v) {
    std::uint32_t words[8];
    std::memcpy(words, &v, sizeof words);
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint32_t w : words) {
        h ^= w;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return h;
}

}  // namespace

void MergeIdenticalVertices(model::DrawGeometry& geometry) {
    auto& vertices = geometry.vertices;
    const std::size_t count = vertices.size();
    // The upper bound keeps every kept number + 1 within the table's 32-bit entries, where 0 means
    // a free slot.
    if (count < 2 || count > 0x7FFFFFFFu) return;

    // Open addressing, at most half full; a slot holds a kept vertex's number + 1.
    const std::size_t slots = std::bit_ceil(count * 2);
    // The slot count is a power of two, so masking replaces a modulo: 5 vertices give 16 slots and
    // mask 15.
    const std::size_t mask = slots - 1;
    const std::unique_ptr<std::uint32_t[]> table(new std::uint32_t[slots]());
    const std::unique_ptr<std::uint32_t[]> renumbered(new std::uint32_t[count]);
    std::uint32_t kept = 0;
    // Vertices A B A C end as A B C, with `renumbered` 0 1 0 2.
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t slot = hashVertex(vertices[i]) & mask;
        while (true) {
            const std::uint32_t entry = table[slot];
            if (entry == 0) {
                // Kept vertices move down in place: `kept` never passes `i`.
                if (kept != i) vertices[kept] = vertices[i];
                table[slot] = kept + 1;
                renumbered[i] = kept++;
                break;
            }
            if (std::memcmp(&vertices[entry - 1], &vertices[i], sizeof(model::DrawVertex)) == 0) {
                renumbered[i] = entry - 1;
                break;
            }
            // Probing wraps at the table's end and terminates because at least half the slots stay
            // free.
            slot = (slot + 1) & mask;
        }
    }
    vertices.resize(kept);
    for (auto& index : geometry.indices)
        if (index < count) index = renumbered[index];
}

}  // namespace vorlan::preview
