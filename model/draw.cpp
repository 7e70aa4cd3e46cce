#include "model/draw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "convert/block_memory.h"
#include "model/mesh.h"

namespace vorlan::model {

namespace {

// The state a fixed-function pipeline would carry from one corner to the next.
struct CurrentAttributes {
    float normal[3] = {0, 0, 1};
    float texCoord[2] = {0, 0};
};

static_assert(sizeof(DrawVertex) == 32, "DrawVertex is hashed and compared as eight 32-bit words");

std::uint64_t hashVertex(const DrawVertex& v) {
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

bool isDrawn(const TMeshObject& mesh) { return mesh.Visible && mesh.Mode == TMeshObjectMode::momFaceGroups; }

class GeometryBuilder {
public:
    GeometryBuilder(DrawGeometry& out, bool merge) : m_out(out), m_merge(merge) {}

    // Room for the whole drawing up front, so the big lists are never copied to
    // grow; counts are upper bounds (skipped polygons draw nothing).
    void Reserve(const TMeshObjectList& meshObjects) {
        std::size_t corners = 0, triangleCorners = 0, positions = 0;
        for (std::size_t m = 0; m < meshObjects.Count(); ++m) {
            const TMeshObject& mesh = meshObjects[m];
            if (!isDrawn(mesh)) continue;
            positions += mesh.Positions.size();
            for (std::size_t g = 0; g < mesh.FaceGroups.Count(); ++g) {
                const auto* group = dynamic_cast<const TOBJFGVertexNormalTexIndexList*>(&mesh.FaceGroups[g]);
                if (!group) continue;
                const std::size_t groupCorners = group->VertexIndices.size();
                corners += groupCorners;
                if (group->Mode() == objfgmmStrip) {
                    if (groupCorners >= 3) triangleCorners += (groupCorners - 2) * 3;
                    continue;
                }
                for (const std::int32_t size : group->PolygonSizes())
                    if (size >= 3) triangleCorners += (static_cast<std::size_t>(size) - 2) * 3;
            }
        }
        m_out.vertices.reserve(corners);
        m_out.indices.reserve(triangleCorners);
        adviseHugePages(m_out.vertices.data(), m_out.vertices.capacity() * sizeof(DrawVertex));
        adviseHugePages(m_out.indices.data(), m_out.indices.capacity() * sizeof(std::uint32_t));
        // Most models have about as many distinct vertices as positions.
        if (!m_merge) return;
        rehash(std::bit_ceil(std::max<std::size_t>(std::min(corners, positions), 8) * 2));
        m_lastAtPosition.reserve(positions);
        adviseHugePages(m_lastAtPosition.data(), positions * sizeof(std::uint32_t));
        m_lastAtPosition.assign(positions, 0);
    }

    // Numbers the next mesh object's positions behind the previous one's.
    void NextMeshObject(std::size_t previousPositions) { m_positionBase += previousPositions; }

    void AddGroup(const TMeshObject& mesh, const TOBJFGVertexNormalTexIndexList& group) {
        const std::size_t corners = group.VertexIndices.size();
        if (group.NormalIndices.size() < corners ||
            (!group.TexCoordIndices.empty() && group.TexCoordIndices.size() < corners))
            throw EAssertionFailed("Number of Vertices does not match number of Normals or Texture coordinates.");
        if (group.Mode() == objfgmmStrip) {
            addStrip(mesh, group);
            return;
        }
        std::size_t first = 0;
        std::size_t prefetched = 0;
        for (const std::int32_t size : group.PolygonSizes()) {
            // Sizes that run past the corners (a group not built by AddCorner)
            // end the group: nothing is read beyond its lists.
            if (size < 0 || static_cast<std::size_t>(size) > corners - first) return;
            if (m_merge) {
                const std::size_t until = std::min(corners, first + static_cast<std::size_t>(size) + kLookahead);
                for (; prefetched < until; ++prefetched) prefetchCorner(mesh, group, prefetched);
            }
            addPolygon(mesh, group, first, static_cast<std::size_t>(size));
            first += static_cast<std::size_t>(size);
        }
    }

private:
    // Absent for a polygon corner is any negative index; a strip counts only -1 as absent.
    static bool inRange(std::int32_t index, std::size_t count) {
        return index >= 0 && static_cast<std::size_t>(index) < count;
    }

    static bool cornersInRange(const TMeshObject& mesh, const TOBJFGVertexNormalTexIndexList& group,
                               std::size_t first, std::size_t count, bool strip) {
        const bool textured = !group.TexCoordIndices.empty();
        for (std::size_t c = first; c < first + count; ++c) {
            if (!inRange(group.VertexIndices[c], mesh.Positions.size())) return false;
            const std::int32_t normal = group.NormalIndices[c];
            if ((strip ? normal != -1 : normal >= 0) && !inRange(normal, mesh.Normals.size())) return false;
            if (!textured) continue;
            const std::int32_t texCoord = group.TexCoordIndices[c];
            if ((strip ? texCoord != -1 : texCoord >= 0) && !inRange(texCoord, mesh.TexCoords.size())) return false;
        }
        return true;
    }

    // Applies the corner's own normal and texture coordinate, when it has them,
    // and returns the vertex as drawn with the values current after that.
    DrawVertex corner(const TMeshObject& mesh, const TOBJFGVertexNormalTexIndexList& group, std::size_t c) {
        const std::int32_t normal = group.NormalIndices[c];
        if (normal >= 0) {
            const TAffineVector& n = mesh.Normals[static_cast<std::size_t>(normal)];
            m_current.normal[0] = n.X;
            m_current.normal[1] = n.Y;
            m_current.normal[2] = n.Z;
        }
        if (!group.TexCoordIndices.empty() && group.TexCoordIndices[c] >= 0) {
            const TAffineVector& t = mesh.TexCoords[static_cast<std::size_t>(group.TexCoordIndices[c])];
            m_current.texCoord[0] = t.X;
            m_current.texCoord[1] = t.Y;
        }
        const TAffineVector& p = mesh.Positions[static_cast<std::size_t>(group.VertexIndices[c])];
        return {{p.X, p.Y, p.Z},
                {m_current.normal[0], m_current.normal[1], m_current.normal[2]},
                {m_current.texCoord[0], m_current.texCoord[1]}};
    }

    void addPolygon(const TMeshObject& mesh, const TOBJFGVertexNormalTexIndexList& group, std::size_t first,
                    std::size_t count) {
        // A polygon with an index outside its list is skipped whole: none of it
        // is drawn and the current normal and texture coordinate stay as they were.
        if (!cornersInRange(mesh, group, first, count, false)) return;
        if (count < 3) {
            // Nothing visible, but its corners still set the current values.
            for (std::size_t c = first; c < first + count; ++c) corner(mesh, group, c);
            return;
        }
        m_ids.clear();
        for (std::size_t c = first; c < first + count; ++c)
            m_ids.push_back(emit(corner(mesh, group, c), group.VertexIndices[c]));
        for (std::size_t i = 2; i < count; ++i) {
            m_out.indices.push_back(m_ids[0]);
            m_out.indices.push_back(m_ids[i - 1]);
            m_out.indices.push_back(m_ids[i]);
        }
    }

    void addStrip(const TMeshObject& mesh, const TOBJFGVertexNormalTexIndexList& group) {
        const std::size_t count = group.VertexIndices.size();
        // Like a polygon, a strip with an index outside its list is skipped whole.
        if (!cornersInRange(mesh, group, 0, count, true)) return;
        if (count < 3) {
            for (std::size_t c = 0; c < count; ++c) corner(mesh, group, c);
            return;
        }
        m_ids.clear();
        for (std::size_t c = 0; c < count; ++c) m_ids.push_back(emit(corner(mesh, group, c), group.VertexIndices[c]));
        for (std::size_t i = 0; i + 2 < count; ++i) {
            // Every second triangle swaps its first two corners to keep the strip's winding.
            const bool odd = i % 2 != 0;
            m_out.indices.push_back(m_ids[odd ? i + 1 : i]);
            m_out.indices.push_back(m_ids[odd ? i : i + 1]);
            m_out.indices.push_back(m_ids[i + 2]);
        }
    }

    // How many corners ahead the hash-table slot of a vertex not met before is
    // fetched: with one new vertex in about every four corners, some eight
    // fetches are under way while the corners before them are built.
    static constexpr std::size_t kLookahead = 32;

    // Starts fetching the table slot that a corner at a position not drawn yet
    // will probe; those probes land all over the table. A guess only (a corner
    // without its own attributes is taken with the current ones): a wrong one
    // costs a wasted fetch, never a different result.
    void prefetchCorner(const TMeshObject& mesh, const TOBJFGVertexNormalTexIndexList& group, std::size_t c) const {
        const std::int32_t position = group.VertexIndices[c];
        if (!inRange(position, mesh.Positions.size()) ||
            m_lastAtPosition[m_positionBase + static_cast<std::size_t>(position)] != 0)
            return;
        const TAffineVector& p = mesh.Positions[static_cast<std::size_t>(position)];
        DrawVertex v{{p.X, p.Y, p.Z},
                     {m_current.normal[0], m_current.normal[1], m_current.normal[2]},
                     {m_current.texCoord[0], m_current.texCoord[1]}};
        if (const std::int32_t normal = group.NormalIndices[c]; inRange(normal, mesh.Normals.size())) {
            const TAffineVector& n = mesh.Normals[static_cast<std::size_t>(normal)];
            v.normal[0] = n.X;
            v.normal[1] = n.Y;
            v.normal[2] = n.Z;
        }
        if (!group.TexCoordIndices.empty()) {
            if (const std::int32_t texCoord = group.TexCoordIndices[c]; inRange(texCoord, mesh.TexCoords.size())) {
                const TAffineVector& t = mesh.TexCoords[static_cast<std::size_t>(texCoord)];
                v.texCoord[0] = t.X;
                v.texCoord[1] = t.Y;
            }
        }
        __builtin_prefetch(&m_table[hashVertex(v) & (m_table.size() - 1)]);
    }

    // Stores a drawn vertex and returns its number; when merging, a vertex
    // identical to one stored before gets that one's number instead.
    std::uint32_t emit(const DrawVertex& vertex, std::int32_t position) {
        auto& vertices = m_out.vertices;
        if (!m_merge) {
            vertices.push_back(vertex);
            return static_cast<std::uint32_t>(vertices.size() - 1);
        }
        // Neighbouring polygons share corners: the vertex last stored for the
        // same position is most often the one wanted. Every number handed out is
        // the first of its value, so a match here is the table's answer too.
        std::uint32_t& last = m_lastAtPosition[m_positionBase + static_cast<std::size_t>(position)];
        if (last != 0 && std::memcmp(&vertices[last - 1], &vertex, sizeof vertex) == 0) return last - 1;
        last = lookup(vertex) + 1;
        return last - 1;
    }

    // A slot: the stored vertex's number + 1 in the low half (0: empty), the
    // top half of its hash in the high half, so that a probe past other
    // vertices rarely has to fetch them to compare.
    static std::uint64_t slotEntry(std::uint64_t hash, std::size_t number) {
        return (hash & 0xFFFFFFFF00000000ull) | (number + 1);
    }

    std::uint32_t lookup(const DrawVertex& vertex) {
        auto& vertices = m_out.vertices;
        // Open addressing, at most half full.
        if ((vertices.size() + 1) * 2 > m_table.size()) rehash(m_table.size() * 2);
        const std::size_t mask = m_table.size() - 1;
        const std::uint64_t hash = hashVertex(vertex);
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint64_t entry = m_table[slot];
            if (entry == 0) {
                vertices.push_back(vertex);
                m_table[slot] = slotEntry(hash, vertices.size() - 1);
                return static_cast<std::uint32_t>(vertices.size() - 1);
            }
            if ((entry ^ hash) >> 32 != 0) continue;
            const auto number = static_cast<std::uint32_t>(entry) - 1;
            if (std::memcmp(&vertices[number], &vertex, sizeof vertex) == 0) return number;
        }
    }

    void rehash(std::size_t slots) {
        // Advised before the first touch: huge pages spare the random probes most TLB misses.
        std::vector<std::uint64_t>().swap(m_table);
        m_table.reserve(slots);
        adviseHugePages(m_table.data(), slots * sizeof(std::uint64_t));
        m_table.assign(slots, 0);
        const std::size_t mask = slots - 1;
        for (std::size_t k = 0; k < m_out.vertices.size(); ++k) {
            const std::uint64_t hash = hashVertex(m_out.vertices[k]);
            std::size_t slot = hash & mask;
            while (m_table[slot] != 0) slot = (slot + 1) & mask;
            m_table[slot] = slotEntry(hash, k);
        }
    }

    DrawGeometry& m_out;
    const bool m_merge;
    CurrentAttributes m_current;
    std::vector<std::uint32_t> m_ids;  // the current polygon's vertex numbers
    std::vector<std::uint64_t> m_table;
    // Per position of every drawn mesh object, the number of the vertex last
    // drawn there + 1 (0: none yet).
    std::vector<std::uint32_t> m_lastAtPosition;
    std::size_t m_positionBase = 0;
};

DrawGeometry buildGeometry(const TMeshObjectList& meshObjects, bool merge) {
    DrawGeometry geometry;
    GeometryBuilder builder(geometry, merge);
    builder.Reserve(meshObjects);
    for (std::size_t m = 0; m < meshObjects.Count(); ++m) {
        const TMeshObject& mesh = meshObjects[m];
        if (!isDrawn(mesh)) continue;
        for (std::size_t g = 0; g < mesh.FaceGroups.Count(); ++g) {
            // Only OBJ face groups exist in this program; other kinds draw nothing.
            if (const auto* group = dynamic_cast<const TOBJFGVertexNormalTexIndexList*>(&mesh.FaceGroups[g]))
                builder.AddGroup(mesh, *group);
        }
        builder.NextMeshObject(mesh.Positions.size());
    }
    return geometry;
}

}  // namespace

DrawGeometry buildDrawGeometry(const TMeshObjectList& meshObjects) { return buildGeometry(meshObjects, false); }

DrawGeometry buildMergedDrawGeometry(const TMeshObjectList& meshObjects) { return buildGeometry(meshObjects, true); }

}  // namespace vorlan::model
