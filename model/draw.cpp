#include "model/draw.h"

#include "model/mesh.h"

namespace vorlan::model {

namespace {

// The state a fixed-function pipeline would carry from one corner to the next.
struct CurrentAttributes {
    float normal[3] = {0, 0, 1};
    float texCoord[2] = {0, 0};
};

class GeometryBuilder {
public:
    explicit GeometryBuilder(DrawGeometry& out) : m_out(out) {}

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
        for (const std::int32_t size : group.PolygonSizes()) {
            // Sizes that run past the corners (a group not built by AddCorner)
            // end the group: nothing is read beyond its lists.
            if (size < 0 || static_cast<std::size_t>(size) > corners - first) return;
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
        const auto base = static_cast<std::uint32_t>(m_out.vertices.size());
        if (count < 3) {
            // Nothing visible, but its corners still set the current values.
            for (std::size_t c = first; c < first + count; ++c) corner(mesh, group, c);
            return;
        }
        for (std::size_t c = first; c < first + count; ++c) m_out.vertices.push_back(corner(mesh, group, c));
        for (std::uint32_t i = 2; i < count; ++i) {
            m_out.indices.push_back(base);
            m_out.indices.push_back(base + i - 1);
            m_out.indices.push_back(base + i);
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
        const auto base = static_cast<std::uint32_t>(m_out.vertices.size());
        for (std::size_t c = 0; c < count; ++c) m_out.vertices.push_back(corner(mesh, group, c));
        for (std::uint32_t i = 0; i + 2 < count; ++i) {
            // Every second triangle swaps its first two corners to keep the strip's winding.
            const bool odd = i % 2 != 0;
            m_out.indices.push_back(base + (odd ? i + 1 : i));
            m_out.indices.push_back(base + (odd ? i : i + 1));
            m_out.indices.push_back(base + i + 2);
        }
    }

    DrawGeometry& m_out;
    CurrentAttributes m_current;
};

}  // namespace

DrawGeometry BuildDrawGeometry(const TMeshObjectList& meshObjects) {
    DrawGeometry geometry;
    GeometryBuilder builder(geometry);
    for (std::size_t m = 0; m < meshObjects.Count(); ++m) {
        const TMeshObject& mesh = meshObjects[m];
        if (!mesh.Visible || mesh.Mode != TMeshObjectMode::momFaceGroups) continue;
        for (std::size_t g = 0; g < mesh.FaceGroups.Count(); ++g) {
            // Only OBJ face groups exist in this program; other kinds draw nothing.
            if (const auto* group = dynamic_cast<const TOBJFGVertexNormalTexIndexList*>(&mesh.FaceGroups[g]))
                builder.AddGroup(mesh, *group);
        }
    }
    return geometry;
}

}  // namespace vorlan::model
