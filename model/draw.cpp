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

// Where a group's corners find their normal and texture-coordinate indices:
// the group's own lists, or its position list where a list repeats it (held
// compactly); a null texCoords: the group has none.
struct CornerLists {
    const std::int32_t* normals;
    const std::int32_t* texCoords;
};

// Throws the model's consistency error when a list held in full is shorter
// than the group's corners (a texture-coordinate list may also be empty).
CornerLists cornerListsOf(const ObjFaceGroup& group) {
    const std::size_t corners = group.vertexIndices.size();
    if ((!group.normalsRepeatPositions() && group.normalIndices.size() < corners) ||
        (!group.texCoordsRepeatPositions() && !group.texCoordIndices.empty() &&
         group.texCoordIndices.size() < corners))
        throw ModelAssertion(drawingCountsText());
    const std::int32_t* positions = group.vertexIndices.data();
    return {group.normalsRepeatPositions() ? positions : group.normalIndices.data(),
            group.texCoordsRepeatPositions() ? positions
            : group.texCoordIndices.empty()  ? nullptr
                                             : group.texCoordIndices.data()};
}

// Absent for a polygon corner is any negative index; a strip counts only -1 as absent.
bool inRange(std::int32_t index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

bool cornersInRange(const MeshObject& mesh, const ObjFaceGroup& group, const CornerLists& lists, std::size_t first,
                    std::size_t count, bool strip) {
    for (std::size_t c = first; c < first + count; ++c) {
        if (!inRange(group.vertexIndices[c], mesh.positions.size())) return false;
        const std::int32_t normal = lists.normals[c];
        if ((strip ? normal != -1 : normal >= 0) && !inRange(normal, mesh.normals.size())) return false;
        if (lists.texCoords == nullptr) continue;
        const std::int32_t texCoord = lists.texCoords[c];
        if ((strip ? texCoord != -1 : texCoord >= 0) && !inRange(texCoord, mesh.texCoords.size())) return false;
    }
    return true;
}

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
        m_lists = cornerListsOf(group);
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
    // Applies the corner's own normal and texture coordinate, when it has them,
    // and returns the vertex as drawn with the values current after that.
    DrawVertex corner(const MeshObject& mesh, const ObjFaceGroup& group, std::size_t c) {
        const std::int32_t normal = m_lists.normals[c];
        if (normal >= 0) {
            const Vector3f& n = mesh.normals[static_cast<std::size_t>(normal)];
            m_current.normal[0] = n.x;
            m_current.normal[1] = n.y;
            m_current.normal[2] = n.z;
        }
        if (m_lists.texCoords != nullptr && m_lists.texCoords[c] >= 0) {
            const TexPoint& t = mesh.texCoords[static_cast<std::size_t>(m_lists.texCoords[c])];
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
        if (!cornersInRange(mesh, group, m_lists, first, count, false)) return;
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
        if (!cornersInRange(mesh, group, m_lists, 0, count, true)) return;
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
        if (const std::int32_t normal = m_lists.normals[c]; inRange(normal, mesh.normals.size())) {
            const Vector3f& n = mesh.normals[static_cast<std::size_t>(normal)];
            v.normal[0] = n.x;
            v.normal[1] = n.y;
            v.normal[2] = n.z;
        }
        if (m_lists.texCoords != nullptr) {
            if (const std::int32_t texCoord = m_lists.texCoords[c]; inRange(texCoord, mesh.texCoords.size())) {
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
    CornerLists m_lists{};  // the current group's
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

// A taker's LetGo for a list handed to it: gives the memory back where the
// list may go (the drawing's own, or the mesh's when taken apart).
template <class T>
DrawingSink::LetGo letGoOf(PodList<T>& list, bool mayGo) {
    if (!mayGo) return [](std::size_t) {};
    return [&list](std::size_t count) { list.discard(0, count); };
}

// OpenGL's defaults, drawn until a corner sets its own.
constexpr Vector3f kDefaultNormal{0, 0, 1};
constexpr TexPoint kDefaultTexCoord{0, 0};

// buildDrawing for one drawn mesh object. The faces are read in order and
// their triangles handed over as they come: each corner's vertex is its
// position, unless that position was met before with other attributes, which
// makes a further vertex (looked up by position and attributes, never by
// value). Then each vertex list is made and handed over in turn, or handed
// over as the mesh holds it where it is the mesh's own list. Only a slot per
// position and the further vertices are held besides the mesh, and none of
// that when every group's lists repeat its positions (then every vertex is
// its position's).
class PositionDrawing {
public:
    PositionDrawing(MeshObject& mesh, bool consume, DrawingSink& sink)
        : m_mesh(mesh), m_consume(consume), m_sink(sink) {}

    void build() {
        m_positionCount = m_mesh.positions.size();
        chooseIndexLists();
        if (!m_repeatsOnly) m_slots.resize(m_positionCount);
        m_chunk.reserve(kChunk);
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
        handTriangles();
        if (!m_anyTriangle) {
            // Nothing is drawn: no vertex is needed either.
            const DrawingSink::LetGo nothing = [](std::size_t) {};
            m_sink.positions(nullptr, 0, nothing);
            m_sink.normals(nullptr, 0, nothing);
            m_sink.texCoords(nullptr, 0, nothing);
            return;
        }
        handPositions();
        handAttribute(m_mesh.normals, slotNormal, kDefaultNormal, &DrawingSink::normals, false);
        handAttribute(m_mesh.texCoords, slotTexCoord, kDefaultTexCoord, &DrawingSink::texCoords, true);
    }

private:
    struct FurtherVertex {
        std::uint64_t slot;
        std::uint32_t position;
        std::uint32_t number;  // + 1 in the lookup table; 0 is an empty entry there
    };

    // How many corners or positions are read between two hand-backs of the lists' memory.
    static constexpr std::size_t kDiscardStep = std::size_t(1) << 17;
    // How many triangle indices are handed over at a time.
    static constexpr std::size_t kChunk = 3 * 16384;

    // Checks every group's lists before anything is drawn and notes where its
    // corners find their indices. When taking the mesh apart, a list that
    // repeats the position indices goes at once, before the drawing needs
    // memory of its own.
    void chooseIndexLists() {
        m_lists.assign(m_mesh.faceGroups.count(), CornerLists{});
        m_repeatsOnly = true;
        for (std::size_t g = 0; g < m_mesh.faceGroups.count(); ++g) {
            auto* group = dynamic_cast<ObjFaceGroup*>(&m_mesh.faceGroups[g]);
            if (!group) continue;
            CornerLists lists = cornerListsOf(*group);
            const std::int32_t* positions = group->vertexIndices.data();
            const std::size_t corners = group->vertexIndices.size();
            const auto repeats = [&](const std::int32_t* list) {
                return list == positions ||
                       (list != nullptr && std::memcmp(list, positions, corners * sizeof(std::int32_t)) == 0);
            };
            if (repeats(lists.normals)) lists.normals = positions;
            if (repeats(lists.texCoords)) lists.texCoords = positions;
            if (m_consume) group->compactRepeatedIndices();
            if (lists.normals != positions || lists.texCoords != positions) m_repeatsOnly = false;
            m_lists[g] = lists;
        }
    }

    // Takes the corner's own normal and texture coordinate, when it has them,
    // as the current ones and returns the number of its vertex.
    std::uint32_t corner(const ObjFaceGroup& group, const CornerLists& lists, std::size_t c) {
        const auto position = static_cast<std::uint32_t>(group.vertexIndices[c]);
        // Every drawn corner has its own normal and texture coordinate, those of its position.
        if (m_repeatsOnly) return position;
        if (lists.normals[c] >= 0) m_normal = lists.normals[c];
        if (lists.texCoords != nullptr && lists.texCoords[c] >= 0) m_texCoord = lists.texCoords[c];
        const std::uint64_t slot = attributeSlot(m_normal, m_texCoord);
        std::uint64_t& held = m_slots[position];
        if (held == 0) held = slot;
        if (held == slot) return position;
        return static_cast<std::uint32_t>(m_slots.size()) + furtherVertex(position, slot);
    }

    void addGroup(ObjFaceGroup& group, const CornerLists& lists) {
        const std::size_t corners = group.vertexIndices.size();
        if (group.mode() == ObjFaceGroupMode::Strip) {
            addStrip(group, lists);
            return;
        }
        std::size_t first = 0, discarded = 0, polygon = 0;
        for (const std::int32_t size : group.polygonSizes()) {
            // Sizes that run past the corners (a group not built by addCorner)
            // end the group: nothing is read beyond its lists.
            if (size < 0 || static_cast<std::size_t>(size) > corners - first) return;
            addPolygon(group, lists, first, static_cast<std::size_t>(size));
            first += static_cast<std::size_t>(size);
            ++polygon;
            if (m_consume && first - discarded >= kDiscardStep) {
                group.vertexIndices.discard(0, first);
                group.normalIndices.discard(0, first);
                group.texCoordIndices.discard(0, first);
                group.discardPolygonSizes(polygon);
                discarded = first;
            }
        }
    }

    void addPolygon(const ObjFaceGroup& group, const CornerLists& lists, std::size_t first, std::size_t count) {
        // A polygon with an index outside its list is skipped whole: none of it
        // is drawn and the current normal and texture coordinate stay as they were.
        if (!cornersInRange(m_mesh, group, lists, first, count, false)) return;
        if (count < 3) {
            // Nothing visible, but its corners still set the current values.
            for (std::size_t c = first; c < first + count; ++c) corner(group, lists, c);
            return;
        }
        m_ids.clear();
        for (std::size_t c = first; c < first + count; ++c) m_ids.push_back(corner(group, lists, c));
        for (std::size_t i = 2; i < count; ++i) addTriangle(m_ids[0], m_ids[i - 1], m_ids[i]);
    }

    void addStrip(const ObjFaceGroup& group, const CornerLists& lists) {
        const std::size_t count = group.vertexIndices.size();
        // Like a polygon, a strip with an index outside its list is skipped whole.
        if (!cornersInRange(m_mesh, group, lists, 0, count, true)) return;
        if (count < 3) {
            for (std::size_t c = 0; c < count; ++c) corner(group, lists, c);
            return;
        }
        m_ids.clear();
        for (std::size_t c = 0; c < count; ++c) m_ids.push_back(corner(group, lists, c));
        for (std::size_t i = 0; i + 2 < count; ++i) {
            // Every second triangle swaps its first two corners to keep the strip's winding.
            const bool odd = i % 2 != 0;
            addTriangle(m_ids[odd ? i + 1 : i], m_ids[odd ? i : i + 1], m_ids[i + 2]);
        }
    }

    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        m_chunk.push_back(a);
        m_chunk.push_back(b);
        m_chunk.push_back(c);
        if (m_chunk.size() + 3 > kChunk) handTriangles();
    }

    void handTriangles() {
        if (m_chunk.empty()) return;
        m_anyTriangle = true;
        m_sink.triangles(m_chunk.data(), m_chunk.size());
        m_chunk.clear();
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

    // The positions, then those of the further vertices; taking the mesh
    // apart, those are added to the mesh's own list (which grows in place).
    void handPositions() {
        Vector3fList& positions = m_mesh.positions;
        const std::size_t count = positions.size();
        std::vector<FurtherVertex>().swap(m_furtherTable);
        if (m_further.empty()) {
            m_sink.positions(positions.data(), count, letGoOf(positions, m_consume));
        } else {
            Vector3fList made;
            Vector3fList& out = m_consume ? positions : made;
            if (!m_consume) out = positions;
            out.resize(count + m_further.size());
            for (const FurtherVertex& vertex : m_further) out[count + vertex.number] = out[vertex.position];
            m_sink.positions(out.data(), out.size(), letGoOf(out, true));
        }
        if (m_consume) positions = Vector3fList();
    }

    // The normals or texture coordinates are read through the slots, in any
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

    // The normals or texture coordinates (`list`, its index in a slot got by
    // `indexOf`) of the vertices: the mesh's own list when every drawn position
    // takes its own entry and there are no further vertices, else made. The
    // last list made also lets the slots go as it reads them.
    template <class T>
    void handAttribute(PodList<T>& list, std::int32_t (*indexOf)(std::uint64_t), const T& absent,
                       void (DrawingSink::*hand)(const T*, std::size_t, const DrawingSink::LetGo&), bool last) {
        const std::size_t positions = m_positionCount;
        const auto value = [&](std::int32_t index) { return index >= 0 ? list[static_cast<std::size_t>(index)] : absent; };
        if (m_further.empty() && list.size() >= positions && ownEntries(indexOf)) {
            (m_sink.*hand)(list.data(), positions, letGoOf(list, m_consume));
            if (m_consume) list = PodList<T>();
        } else {
            PodList<T> made;
            made.resizeForOverwrite(positions + m_further.size());
            for (const FurtherVertex& vertex : m_further) made[positions + vertex.number] = value(indexOf(vertex.slot));
            PageUse<T> pages(list);
            if (m_consume && !m_repeatsOnly) {
                for (std::size_t p = 0; p < positions; ++p)
                    if (const std::int32_t index = indexOf(m_slots[p]); index >= 0)
                        pages.read(static_cast<std::size_t>(index), p);
            }
            for (std::size_t p = 0; p < positions; ++p) {
                if (m_repeatsOnly)
                    made[p] = p < list.size() ? list[p] : absent;
                else
                    made[p] = m_slots[p] == 0 ? absent : value(indexOf(m_slots[p]));
                if (!m_consume || (p % kDiscardStep != kDiscardStep - 1 && p + 1 < positions)) continue;
                if (m_repeatsOnly)
                    list.discard(0, p + 1);
                else
                    pages.giveBack(list, p + 1);
                if (last) m_slots.discard(0, p + 1);
            }
            // The mesh's list goes before the taker makes its copy.
            if (m_consume) list = PodList<T>();
            (m_sink.*hand)(made.data(), made.size(), letGoOf(made, true));
        }
        if (last) {
            m_slots = PodList<std::uint64_t>();
            std::vector<FurtherVertex>().swap(m_further);
        }
    }

    // Whether every drawn position takes the entry of its own number.
    bool ownEntries(std::int32_t (*indexOf)(std::uint64_t)) const {
        if (m_repeatsOnly) return true;
        for (std::size_t p = 0; p < m_slots.size(); ++p)
            if (m_slots[p] != 0 && indexOf(m_slots[p]) != static_cast<std::int32_t>(p)) return false;
        return true;
    }

    MeshObject& m_mesh;
    const bool m_consume;
    DrawingSink& m_sink;
    // Every group's normal and texture-coordinate lists repeat its positions.
    bool m_repeatsOnly = true;
    bool m_anyTriangle = false;
    std::size_t m_positionCount = 0;
    std::int32_t m_normal = -1;
    std::int32_t m_texCoord = -1;
    std::vector<CornerLists> m_lists;  // per group
    std::vector<std::uint32_t> m_chunk;  // triangles not handed over yet
    PodList<std::uint64_t> m_slots;  // per position: the attributes of its first corner (attributeSlot)
    std::vector<std::uint32_t> m_ids;  // the current polygon's vertex numbers
    std::vector<FurtherVertex> m_further;       // in the order they were met
    std::vector<FurtherVertex> m_furtherTable;  // their lookup
};

// Hands a drawing made whole over in the sink's pieces.
void handOver(const DrawGeometry& geometry, DrawingSink& sink) {
    sink.triangles(geometry.indices.data(), geometry.indices.size());
    const std::size_t count = geometry.vertices.size();
    Vector3fList positions, normals;
    TexPointList texCoords;
    positions.resizeForOverwrite(count);
    for (std::size_t k = 0; k < count; ++k) {
        const DrawVertex& v = geometry.vertices[k];
        positions[k] = {v.position[0], v.position[1], v.position[2]};
    }
    sink.positions(positions.data(), count, letGoOf(positions, true));
    positions = Vector3fList();
    normals.resizeForOverwrite(count);
    for (std::size_t k = 0; k < count; ++k) {
        const DrawVertex& v = geometry.vertices[k];
        normals[k] = {v.normal[0], v.normal[1], v.normal[2]};
    }
    sink.normals(normals.data(), count, letGoOf(normals, true));
    normals = Vector3fList();
    texCoords.resizeForOverwrite(count);
    for (std::size_t k = 0; k < count; ++k) texCoords[k] = {geometry.vertices[k].texCoord[0], geometry.vertices[k].texCoord[1]};
    sink.texCoords(texCoords.data(), count, letGoOf(texCoords, true));
}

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
            PositionDrawing(*drawn, consume, sink).build();
        } else {
            // A corner's current values can come from another object's lists there.
            DrawGeometry geometry = buildMergedDrawGeometry(meshObjects);
            if (consume) meshObjects.clear();
            handOver(geometry, sink);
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
