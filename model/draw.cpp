#include "model/draw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "convert/block_memory.h"
#include "convert/error.h"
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

bool isDrawn(const MeshObject& mesh) { return mesh.visible && mesh.mode == MeshObjectMode::FaceGroups; }

class GeometryBuilder {
public:
    GeometryBuilder(DrawGeometry& out, bool merge) : m_out(out), m_merge(merge) {}

    // Room for the whole drawing up front, so the big lists are never copied to
    // grow; counts are upper bounds (skipped polygons draw nothing).
    void reserve(const MeshObjectList& meshObjects) {
        std::size_t corners = 0, triangleCorners = 0, positions = 0;
        for (std::size_t m = 0; m < meshObjects.count(); ++m) {
            const MeshObject& mesh = meshObjects[m];
            if (!isDrawn(mesh)) continue;
            positions += mesh.positions.size();
            for (std::size_t g = 0; g < mesh.faceGroups.count(); ++g) {
                const auto* group = dynamic_cast<const ObjFaceGroup*>(&mesh.faceGroups[g]);
                if (!group) continue;
                const std::size_t groupCorners = group->vertexIndices.size();
                corners += groupCorners;
                if (group->mode() == ObjFaceGroupMode::Strip) {
                    if (groupCorners >= 3) triangleCorners += (groupCorners - 2) * 3;
                    continue;
                }
                for (const std::int32_t size : group->polygonSizes())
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
    void nextMeshObject(std::size_t previousPositions) { m_positionBase += previousPositions; }

    void addGroup(const MeshObject& mesh, const ObjFaceGroup& group) {
        const std::size_t corners = group.vertexIndices.size();
        if (group.normalIndices.size() < corners ||
            (!group.texCoordIndices.empty() && group.texCoordIndices.size() < corners))
            throw ModelAssertion(drawingCountsText());
        if (group.mode() == ObjFaceGroupMode::Strip) {
            addStrip(mesh, group);
            return;
        }
        std::size_t first = 0;
        std::size_t prefetched = 0;
        for (const std::int32_t size : group.polygonSizes()) {
            // Sizes that run past the corners (a group not built by addCorner)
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

    static bool cornersInRange(const MeshObject& mesh, const ObjFaceGroup& group,
                               std::size_t first, std::size_t count, bool strip) {
        const bool textured = !group.texCoordIndices.empty();
        for (std::size_t c = first; c < first + count; ++c) {
            if (!inRange(group.vertexIndices[c], mesh.positions.size())) return false;
            const std::int32_t normal = group.normalIndices[c];
            if ((strip ? normal != -1 : normal >= 0) && !inRange(normal, mesh.normals.size())) return false;
            if (!textured) continue;
            const std::int32_t texCoord = group.texCoordIndices[c];
            if ((strip ? texCoord != -1 : texCoord >= 0) && !inRange(texCoord, mesh.texCoords.size())) return false;
        }
        return true;
    }

    // Applies the corner's own normal and texture coordinate, when it has them,
    // and returns the vertex as drawn with the values current after that.
    DrawVertex corner(const MeshObject& mesh, const ObjFaceGroup& group, std::size_t c) {
        const std::int32_t normal = group.normalIndices[c];
        if (normal >= 0) {
            const Vector3f& n = mesh.normals[static_cast<std::size_t>(normal)];
            m_current.normal[0] = n.x;
            m_current.normal[1] = n.y;
            m_current.normal[2] = n.z;
        }
        if (!group.texCoordIndices.empty() && group.texCoordIndices[c] >= 0) {
            const TexPoint& t = mesh.texCoords[static_cast<std::size_t>(group.texCoordIndices[c])];
            m_current.texCoord[0] = t.x;
            m_current.texCoord[1] = t.y;
        }
        const Vector3f& p = mesh.positions[static_cast<std::size_t>(group.vertexIndices[c])];
        return {{p.x, p.y, p.z},
                {m_current.normal[0], m_current.normal[1], m_current.normal[2]},
                {m_current.texCoord[0], m_current.texCoord[1]}};
    }

    void addPolygon(const MeshObject& mesh, const ObjFaceGroup& group, std::size_t first,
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
            m_ids.push_back(emit(corner(mesh, group, c), group.vertexIndices[c]));
        for (std::size_t i = 2; i < count; ++i) {
            m_out.indices.push_back(m_ids[0]);
            m_out.indices.push_back(m_ids[i - 1]);
            m_out.indices.push_back(m_ids[i]);
        }
    }

    void addStrip(const MeshObject& mesh, const ObjFaceGroup& group) {
        const std::size_t count = group.vertexIndices.size();
        // Like a polygon, a strip with an index outside its list is skipped whole.
        if (!cornersInRange(mesh, group, 0, count, true)) return;
        if (count < 3) {
            for (std::size_t c = 0; c < count; ++c) corner(mesh, group, c);
            return;
        }
        m_ids.clear();
        for (std::size_t c = 0; c < count; ++c) m_ids.push_back(emit(corner(mesh, group, c), group.vertexIndices[c]));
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
    void prefetchCorner(const MeshObject& mesh, const ObjFaceGroup& group, std::size_t c) const {
        const std::int32_t position = group.vertexIndices[c];
        if (!inRange(position, mesh.positions.size()) ||
            m_lastAtPosition[m_positionBase + static_cast<std::size_t>(position)] != 0)
            return;
        const Vector3f& p = mesh.positions[static_cast<std::size_t>(position)];
        DrawVertex v{{p.x, p.y, p.z},
                     {m_current.normal[0], m_current.normal[1], m_current.normal[2]},
                     {m_current.texCoord[0], m_current.texCoord[1]}};
        if (const std::int32_t normal = group.normalIndices[c]; inRange(normal, mesh.normals.size())) {
            const Vector3f& n = mesh.normals[static_cast<std::size_t>(normal)];
            v.normal[0] = n.x;
            v.normal[1] = n.y;
            v.normal[2] = n.z;
        }
        if (!group.texCoordIndices.empty()) {
            if (const std::int32_t texCoord = group.texCoordIndices[c]; inRange(texCoord, mesh.texCoords.size())) {
                const TexPoint& t = mesh.texCoords[static_cast<std::size_t>(texCoord)];
                v.texCoord[0] = t.x;
                v.texCoord[1] = t.y;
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

DrawGeometry buildGeometry(const MeshObjectList& meshObjects, bool merge) {
    DrawGeometry geometry;
    GeometryBuilder builder(geometry, merge);
    builder.reserve(meshObjects);
    for (std::size_t m = 0; m < meshObjects.count(); ++m) {
        const MeshObject& mesh = meshObjects[m];
        if (!isDrawn(mesh)) continue;
        for (std::size_t g = 0; g < mesh.faceGroups.count(); ++g) {
            // Only OBJ face groups exist in this program; other kinds draw nothing.
            if (const auto* group = dynamic_cast<const ObjFaceGroup*>(&mesh.faceGroups[g]))
                builder.addGroup(mesh, *group);
        }
        builder.nextMeshObject(mesh.positions.size());
    }
    return geometry;
}

// The attributes a corner is drawn with, as indices into its mesh object's
// lists, -1 standing for OpenGL's defaults: (normal + 2) in the low half and
// (texture coordinate + 2) in the high half, so that 0 is no corner yet.
std::uint64_t attributeSlot(std::int32_t normal, std::int32_t texCoord) {
    return (std::uint64_t(std::uint32_t(texCoord) + 2u) << 32) | (std::uint32_t(normal) + 2u);
}
std::int32_t slotNormal(std::uint64_t slot) { return std::int32_t(std::uint32_t(slot) - 2u); }
std::int32_t slotTexCoord(std::uint64_t slot) { return std::int32_t(std::uint32_t(slot >> 32) - 2u); }

// buildDrawing for one drawn mesh object. The first pass reads the faces in
// order: each corner's vertex is its position, unless that position was met
// before with other attributes, which makes a further vertex (looked up by
// position and attributes, never by value). The second reads the positions
// in order and makes the vertices. Only the indices, a slot per position and
// the further vertices are held besides the mesh.
class PositionDrawing {
public:
    PositionDrawing(MeshObject& mesh, bool consume) : m_mesh(mesh), m_consume(consume) {}

    void build(DrawingSink& sink) {
        chooseIndexLists();
        reserve();
        for (std::size_t g = 0; g < m_mesh.faceGroups.count(); ++g) {
            // Only OBJ face groups exist in this program; other kinds draw nothing.
            auto* group = dynamic_cast<ObjFaceGroup*>(&m_mesh.faceGroups[g]);
            if (!group) continue;
            addGroup(*group, m_lists[g]);
            if (m_consume) {
                group->vertexIndices = IntList();
                group->normalIndices = IntList();
                group->texCoordIndices = IntList();
            }
        }
        if (m_consume) m_mesh.faceGroups.clear();
        numberVertices();
        sink.indices(m_indices.data(), m_indices.size());
        m_indices = PodList<std::uint32_t>();
        // The vertices are made in memory of their own rather than straight
        // into the taker's: a software OpenGL clears a whole buffer when it is
        // made, which would add it to the mesh's lists before they can go.
        PodList<DrawVertex> vertices;
        vertices.resizeForOverwrite(m_drawnPositions + m_further.size());
        makeFurtherVertices(vertices);
        makePositionVertices(vertices);
        if (m_consume) {
            m_mesh.positions = Vector3fList();
            m_mesh.normals = Vector3fList();
            m_mesh.texCoords = TexPointList();
        }
        sink.vertices(vertices.data(), vertices.size());
    }

private:
    struct FurtherVertex {
        std::uint64_t slot;
        std::uint32_t position;
        std::uint32_t number;  // + 1 in the lookup table; 0 is an empty entry there
    };

    // How many corners or positions are read between two hand-backs of the lists' memory.
    static constexpr std::size_t kDiscardStep = std::size_t(1) << 17;

    void reserve() {
        std::size_t triangleCorners = 0;
        for (std::size_t g = 0; g < m_mesh.faceGroups.count(); ++g) {
            const auto* group = dynamic_cast<const ObjFaceGroup*>(&m_mesh.faceGroups[g]);
            if (!group) continue;
            const std::size_t corners = group->vertexIndices.size();
            if (group->mode() == ObjFaceGroupMode::Strip) {
                if (corners >= 3) triangleCorners += (corners - 2) * 3;
                continue;
            }
            for (const std::int32_t size : group->polygonSizes())
                if (size >= 3) triangleCorners += (static_cast<std::size_t>(size) - 2) * 3;
        }
        m_indices.reserve(triangleCorners);
        m_slots.resize(m_mesh.positions.size());
    }

    static bool inRange(std::int32_t index, std::size_t count) {
        return index >= 0 && static_cast<std::size_t>(index) < count;
    }

    // As GeometryBuilder::cornersInRange, through the group's index lists in use.
    bool cornersInRange(const ObjFaceGroup& group, std::size_t first, std::size_t count,
                        bool strip) const {
        for (std::size_t c = first; c < first + count; ++c) {
            if (!inRange(group.vertexIndices[c], m_mesh.positions.size())) return false;
            const std::int32_t normal = m_normalIndices[c];
            if ((strip ? normal != -1 : normal >= 0) && !inRange(normal, m_mesh.normals.size())) return false;
            if (m_texCoordIndices == nullptr) continue;
            const std::int32_t texCoord = m_texCoordIndices[c];
            if ((strip ? texCoord != -1 : texCoord >= 0) && !inRange(texCoord, m_mesh.texCoords.size()))
                return false;
        }
        return true;
    }

    // Takes the corner's own normal and texture coordinate, when it has them,
    // as the current ones and returns the number of its vertex.
    std::uint32_t corner(const ObjFaceGroup& group, std::size_t c) {
        if (m_normalIndices[c] >= 0) m_normal = m_normalIndices[c];
        if (m_texCoordIndices != nullptr && m_texCoordIndices[c] >= 0) m_texCoord = m_texCoordIndices[c];
        const auto position = static_cast<std::uint32_t>(group.vertexIndices[c]);
        const std::uint64_t slot = attributeSlot(m_normal, m_texCoord);
        std::uint64_t& held = m_slots[position];
        if (held == 0) held = slot;
        if (held == slot) return position;
        return static_cast<std::uint32_t>(m_slots.size()) + furtherVertex(position, slot);
    }

    // Which lists a group's normal and texture-coordinate indices are read from.
    struct IndexLists {
        bool normalsRepeatPositions = false;
        bool texCoordsRepeatPositions = false;
    };

    // Checks every group's lists before anything is drawn. When taking the
    // mesh apart, a list that repeats the position indices (an exporter that
    // writes v, vt and vn lines in step makes them so) goes at once, before
    // the drawing needs memory of its own, and the position indices stand in
    // for it.
    void chooseIndexLists() {
        m_lists.assign(m_mesh.faceGroups.count(), IndexLists{});
        for (std::size_t g = 0; g < m_mesh.faceGroups.count(); ++g) {
            auto* group = dynamic_cast<ObjFaceGroup*>(&m_mesh.faceGroups[g]);
            if (!group) continue;
            const std::size_t corners = group->vertexIndices.size();
            if (group->normalIndices.size() < corners ||
                (!group->texCoordIndices.empty() && group->texCoordIndices.size() < corners))
                throw ModelAssertion(drawingCountsText());
            const auto repeatsPositions = [&](const IntList& list) {
                return m_consume && corners != 0 && !list.empty() &&
                       std::memcmp(list.data(), group->vertexIndices.data(), corners * sizeof(std::int32_t)) == 0;
            };
            if (repeatsPositions(group->normalIndices)) {
                group->normalIndices = IntList();
                m_lists[g].normalsRepeatPositions = true;
            }
            if (repeatsPositions(group->texCoordIndices)) {
                group->texCoordIndices = IntList();
                m_lists[g].texCoordsRepeatPositions = true;
            }
        }
    }

    void addGroup(ObjFaceGroup& group, const IndexLists& lists) {
        const std::size_t corners = group.vertexIndices.size();
        m_normalIndices = lists.normalsRepeatPositions ? group.vertexIndices.data() : group.normalIndices.data();
        m_texCoordIndices = lists.texCoordsRepeatPositions ? group.vertexIndices.data()
                            : group.texCoordIndices.empty()  ? nullptr
                                                             : group.texCoordIndices.data();
        if (group.mode() == ObjFaceGroupMode::Strip) {
            addStrip(group);
            return;
        }
        std::size_t first = 0, discarded = 0;
        for (const std::int32_t size : group.polygonSizes()) {
            // Sizes that run past the corners (a group not built by addCorner)
            // end the group: nothing is read beyond its lists.
            if (size < 0 || static_cast<std::size_t>(size) > corners - first) return;
            addPolygon(group, first, static_cast<std::size_t>(size));
            first += static_cast<std::size_t>(size);
            if (m_consume && first - discarded >= kDiscardStep) {
                group.vertexIndices.discard(0, first);
                group.normalIndices.discard(0, first);
                group.texCoordIndices.discard(0, first);
                discarded = first;
            }
        }
    }

    void addPolygon(const ObjFaceGroup& group, std::size_t first, std::size_t count) {
        // A polygon with an index outside its list is skipped whole: none of it
        // is drawn and the current normal and texture coordinate stay as they were.
        if (!cornersInRange(group, first, count, false)) return;
        if (count < 3) {
            // Nothing visible, but its corners still set the current values.
            for (std::size_t c = first; c < first + count; ++c) corner(group, c);
            return;
        }
        m_ids.clear();
        for (std::size_t c = first; c < first + count; ++c) m_ids.push_back(corner(group, c));
        for (std::size_t i = 2; i < count; ++i) {
            m_indices.push_back(m_ids[0]);
            m_indices.push_back(m_ids[i - 1]);
            m_indices.push_back(m_ids[i]);
        }
    }

    void addStrip(const ObjFaceGroup& group) {
        const std::size_t count = group.vertexIndices.size();
        // Like a polygon, a strip with an index outside its list is skipped whole.
        if (!cornersInRange(group, 0, count, true)) return;
        if (count < 3) {
            for (std::size_t c = 0; c < count; ++c) corner(group, c);
            return;
        }
        m_ids.clear();
        for (std::size_t c = 0; c < count; ++c) m_ids.push_back(corner(group, c));
        for (std::size_t i = 0; i + 2 < count; ++i) {
            // Every second triangle swaps its first two corners to keep the strip's winding.
            const bool odd = i % 2 != 0;
            m_indices.push_back(m_ids[odd ? i + 1 : i]);
            m_indices.push_back(m_ids[odd ? i : i + 1]);
            m_indices.push_back(m_ids[i + 2]);
        }
    }

    static std::uint64_t furtherHash(std::uint32_t position, std::uint64_t slot) {
        std::uint64_t h = (slot ^ (std::uint64_t(position) << 21)) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }

    // The number among the further vertices of `position` drawn with `slot`'s attributes.
    std::uint32_t furtherVertex(std::uint32_t position, std::uint64_t slot) {
        // Open addressing, at most half full.
        if ((m_further.size() + 1) * 2 > m_furtherTable.size()) rehashFurther();
        const std::size_t mask = m_furtherTable.size() - 1;
        for (std::size_t at = furtherHash(position, slot) & mask;; at = (at + 1) & mask) {
            FurtherVertex& entry = m_furtherTable[at];
            if (entry.number == 0) {
                const auto number = static_cast<std::uint32_t>(m_further.size());
                m_further.push_back({slot, position, number});
                entry = {slot, position, number + 1};
                return number;
            }
            if (entry.slot == slot && entry.position == position) return entry.number - 1;
        }
    }

    void rehashFurther() {
        std::vector<FurtherVertex> table(std::max<std::size_t>(m_furtherTable.size() * 2, 64));
        const std::size_t mask = table.size() - 1;
        for (const FurtherVertex& vertex : m_further) {
            std::size_t at = furtherHash(vertex.position, vertex.slot) & mask;
            while (table[at].number != 0) at = (at + 1) & mask;
            table[at] = {vertex.slot, vertex.position, vertex.number + 1};
        }
        m_furtherTable.swap(table);
    }

    // Positions drawn get the numbers 0, 1, ... in position order, the further
    // vertices the numbers after them; the indices are renumbered to match.
    void numberVertices() {
        const std::size_t positions = m_slots.size();
        m_drawnBelow.assign(positions / 64 + 1, 0);
        m_drawnBits.assign(positions / 64 + 1, 0);
        std::uint32_t drawn = 0;
        for (std::size_t p = 0; p < positions; ++p) {
            if (p % 64 == 0) m_drawnBelow[p / 64] = drawn;
            if (m_slots[p] == 0) continue;
            m_drawnBits[p / 64] |= std::uint64_t(1) << (p % 64);
            ++drawn;
        }
        m_drawnPositions = drawn;
        for (std::uint32_t& index : m_indices) {
            if (index < positions) {
                const std::uint64_t below = m_drawnBits[index / 64] & ((std::uint64_t(1) << (index % 64)) - 1);
                index = m_drawnBelow[index / 64] + static_cast<std::uint32_t>(std::popcount(below));
            } else {
                index = drawn + (index - static_cast<std::uint32_t>(positions));
            }
        }
        std::vector<std::uint32_t>().swap(m_drawnBelow);
        std::vector<std::uint64_t>().swap(m_drawnBits);
    }

    DrawVertex vertexOf(std::uint32_t position, std::uint64_t slot) const {
        const Vector3f& p = m_mesh.positions[position];
        DrawVertex v{{p.x, p.y, p.z}, {0, 0, 1}, {0, 0}};
        if (const std::int32_t normal = slotNormal(slot); normal >= 0) {
            const Vector3f& n = m_mesh.normals[static_cast<std::size_t>(normal)];
            v.normal[0] = n.x;
            v.normal[1] = n.y;
            v.normal[2] = n.z;
        }
        if (const std::int32_t texCoord = slotTexCoord(slot); texCoord >= 0) {
            const TexPoint& t = m_mesh.texCoords[static_cast<std::size_t>(texCoord)];
            v.texCoord[0] = t.x;
            v.texCoord[1] = t.y;
        }
        return v;
    }

    void makeFurtherVertices(PodList<DrawVertex>& vertices) {
        for (const FurtherVertex& vertex : m_further)
            vertices[m_drawnPositions + vertex.number] = vertexOf(vertex.position, vertex.slot);
        std::vector<FurtherVertex>().swap(m_further);
        std::vector<FurtherVertex>().swap(m_furtherTable);
    }

    // The normals and texture coordinates are read through the slots, in any
    // order: each huge page of them is given back after the last position
    // that reads it.
    template <class T>
    struct PageUse {
        static constexpr std::size_t kPage = std::size_t(2) << 20;
        std::vector<std::size_t> lastPosition;  // the last reader + 1; 0: none; kGiven: given back

        explicit PageUse(const PodList<T>& list) : lastPosition(list.size() * sizeof(T) / kPage + 1, 0) {}
        void read(std::size_t element, std::size_t position) {
            lastPosition[element * sizeof(T) / kPage] = position + 1;
            lastPosition[(element * sizeof(T) + sizeof(T) - 1) / kPage] = position + 1;
        }
        // Gives back every page that no position from `next` on reads.
        void giveBack(PodList<T>& list, std::size_t next) {
            for (std::size_t page = 0; page < lastPosition.size(); ++page) {
                if (lastPosition[page] == kGiven || lastPosition[page] > next) continue;
                list.discard(page * kPage / sizeof(T), ((page + 1) * kPage + sizeof(T) - 1) / sizeof(T));
                lastPosition[page] = kGiven;
            }
        }
        static constexpr std::size_t kGiven = ~std::size_t(0);
    };

    void makePositionVertices(PodList<DrawVertex>& vertices) {
        const std::size_t positions = m_slots.size();
        PageUse<Vector3f> normalPages(m_mesh.normals);
        PageUse<TexPoint> texCoordPages(m_mesh.texCoords);
        if (m_consume) {
            for (std::size_t p = 0; p < positions; ++p) {
                if (m_slots[p] == 0) continue;
                if (const std::int32_t normal = slotNormal(m_slots[p]); normal >= 0)
                    normalPages.read(static_cast<std::size_t>(normal), p);
                if (const std::int32_t texCoord = slotTexCoord(m_slots[p]); texCoord >= 0)
                    texCoordPages.read(static_cast<std::size_t>(texCoord), p);
            }
        }
        std::size_t next = 0;
        for (std::size_t p = 0; p < positions; ++p) {
            if (m_slots[p] != 0) vertices[next++] = vertexOf(static_cast<std::uint32_t>(p), m_slots[p]);
            if (!m_consume || (p % kDiscardStep != kDiscardStep - 1 && p + 1 < positions)) continue;
            m_mesh.positions.discard(0, p + 1);
            m_slots.discard(0, p + 1);
            normalPages.giveBack(m_mesh.normals, p + 1);
            texCoordPages.giveBack(m_mesh.texCoords, p + 1);
        }
        m_slots = PodList<std::uint64_t>();
    }

    MeshObject& m_mesh;
    const bool m_consume;
    std::int32_t m_normal = -1;
    std::int32_t m_texCoord = -1;
    std::vector<IndexLists> m_lists;                  // per group
    const std::int32_t* m_normalIndices = nullptr;    // the current group's
    const std::int32_t* m_texCoordIndices = nullptr;  // null: the group has none
    PodList<std::uint32_t> m_indices;
    PodList<std::uint64_t> m_slots;  // per position: the attributes of its first corner (attributeSlot)
    std::vector<std::uint32_t> m_ids;  // the current polygon's vertex numbers
    std::vector<FurtherVertex> m_further;       // in the order they were met
    std::vector<FurtherVertex> m_furtherTable;  // their lookup
    std::size_t m_drawnPositions = 0;
    std::vector<std::uint32_t> m_drawnBelow;  // per 64 positions, how many drawn positions precede them
    std::vector<std::uint64_t> m_drawnBits;
};

}  // namespace

DrawGeometry buildDrawGeometry(const MeshObjectList& meshObjects) { return buildGeometry(meshObjects, false); }

DrawGeometry buildMergedDrawGeometry(const MeshObjectList& meshObjects) { return buildGeometry(meshObjects, true); }

namespace {

void buildDrawingOf(MeshObjectList& meshObjects, bool consume, DrawingSink& sink) {
    try {
        MeshObject* drawn = nullptr;
        std::size_t drawnCount = 0;
        for (std::size_t m = 0; m < meshObjects.count(); ++m) {
            if (!isDrawn(meshObjects[m])) continue;
            drawn = &meshObjects[m];
            ++drawnCount;
        }
        if (drawnCount == 1) {
            PositionDrawing(*drawn, consume).build(sink);
        } else {
            // A corner's current values can come from another object's lists there.
            DrawGeometry geometry = buildMergedDrawGeometry(meshObjects);
            if (consume) meshObjects.clear();
            sink.indices(geometry.indices.data(), geometry.indices.size());
            std::vector<std::uint32_t>().swap(geometry.indices);
            sink.vertices(geometry.vertices.data(), geometry.vertices.size());
        }
    } catch (...) {
        if (consume) meshObjects.clear();
        throw;
    }
    if (consume) meshObjects.clear();
}

}  // namespace

void buildDrawing(const MeshObjectList& meshObjects, DrawingSink& sink) {
    // Without consuming, nothing is written to the lists.
    buildDrawingOf(const_cast<MeshObjectList&>(meshObjects), false, sink);
}

void consumeIntoDrawing(MeshObjectList& meshObjects, DrawingSink& sink) { buildDrawingOf(meshObjects, true, sink); }

}  // namespace vorlan::model
