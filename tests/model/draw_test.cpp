// The drawing rules: polygons as fans, strips with alternating winding, the
// normal and texture coordinate carried from corner to corner, pending corners,
// and indices outside their lists.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/draw.h"
#include "model_test_util.h"

namespace vorlan::model::test {
namespace {

// Position k (1-based in the text) is (k, 0, 0), so a drawn vertex names its
// corner by its x.
const std::string kPositions = "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0\nv 7 0 0\nv 8 0 0\n";

using Triangle = std::array<float, 3>;

// Reduces a geometry to one x triple per triangle by looking each index up in the vertex list. The
// order inside a triple is kept, so a flipped winding compares unequal.
std::vector<Triangle> triangles(const DrawGeometry& g) {
    std::vector<Triangle> result;
    EXPECT_EQ(g.indices.size() % 3, 0u);
    // The condition i + 2 < size leaves out an incomplete last triple, which the check above has
    // already reported.
    for (std::size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        Triangle t{};
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_LT(g.indices[i + k], g.vertices.size());
            // The check above only records a bad index and goes on; at() then throws, so nothing
            // is read outside the vertices.
            t[k] = g.vertices.at(g.indices[i + k]).position[0];
        }
        result.push_back(t);
    }
    return result;
}

// The loaded mesh is a temporary that is gone once this statement ends, so the geometry returned
// here has to stand without it.
DrawGeometry draw(const std::string& text) { return buildDrawGeometry(loadText(text)->meshObjects()); }

// The expected triangles are listed in drawing order, each corner named by the x of its position.
struct ShapeCase {
    const char* name;
    std::string text;
    std::vector<Triangle> expected;
};

TEST(DrawGeometry, PolygonsAreFansAndStripsAlternateTheirWinding) {
    // A polygon's triangles all start at its first corner: "f 5 4 3 2 1" gives 5 4 3, 5 3 2 and 5
    // 2 1. A strip takes each run of three corners and swaps the first two in every second run, so
    // that all triangles face the same way: 1 2 3 4 5 gives 1 2 3, then 2 3 4 as 3 2 4, then 3 4
    // 5. Fewer than three corners draw nothing.
    const std::vector<ShapeCase> cases = {
        {"one corner", "f 1\n", {}},
        {"two corners", "f 1 2\n", {}},
        {"triangle", "f 1 2 3\n", {{1, 2, 3}}},
        {"quad", "f 1 2 3 4\n", {{1, 2, 3}, {1, 3, 4}}},
        {"pentagon", "f 5 4 3 2 1\n", {{5, 4, 3}, {5, 3, 2}, {5, 2, 1}}},
        {"hexagon", "f 1 2 3 4 5 6\n", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}}},
        {"groups in list order", "g a\nf 1 2 3\ng b\nf 4 5 6\ng a\nf 7 8 1\n", {{1, 2, 3}, {4, 5, 6}, {7, 8, 1}}},
        {"strip of five", "t 1 2 3 4 5\n", {{1, 2, 3}, {3, 2, 4}, {3, 4, 5}}},
        {"strip continued by q", "t 1 2 3\nq 4\n", {{1, 2, 3}, {3, 2, 4}}},
        {"strip of two", "t 1 2\n", {}},
        {"pending corners are not drawn", "g a\nf 1 2 3\nq 4 5 6\n", {{1, 2, 3}}},
        {"q corners join the next polygon", "g a\nq 1 2\nf 3 4\n", {{1, 2, 3}, {1, 3, 4}}},
        {"no face groups", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawGeometry g = draw(kPositions + c.text);
        EXPECT_EQ(triangles(g), c.expected);
    }
}

// Equality is exact. That works because the fractions used here (0.25, 0.5, 0.75) have exact float
// values.
struct Attributes {
    std::array<float, 3> normal;
    std::array<float, 2> texCoord;
    friend bool operator==(const Attributes&, const Attributes&) = default;
};

// Lists the vertices as stored, without going through the indices, so the cases below also fix the
// number and order of the vertices.
std::vector<Attributes> attributes(const DrawGeometry& g) {
    std::vector<Attributes> result;
    for (const auto& v : g.vertices)
        result.push_back({{v.normal[0], v.normal[1], v.normal[2]}, {v.texCoord[0], v.texCoord[1]}});
    return result;
}

struct CarryCase {
    const char* name;
    std::string text;
    std::vector<Attributes> expected;  // per drawn vertex, in order
};

TEST(DrawGeometry, CornersWithoutANormalOrTextureCoordinateCarryTheLastOne) {
    const std::string attrs = "vt 0.25 0.5\nvt 0.75 1\nvn 1 0 0\nvn 0 1 0\n";
    // What a corner gets before any normal or texture coordinate has been given: the normal (0, 0,
    // 1) and the texture coordinate (0, 0).
    const Attributes start{{0, 0, 1}, {0, 0}};
    // In "t 1/1/2 2 3/2" the first corner sets texture coordinate 1 and normal 2, the second
    // repeats both, and the third changes to texture coordinate 2 but keeps the normal. The
    // two-corner polygon of the last case adds no vertices, so only three are expected, yet its
    // values reach them.
    const std::vector<CarryCase> cases = {
        {"a strip starts from the defaults", "t 1 2 3\n", {start, start, start}},
        {"strip corners carry from the corner before", "t 1/1/2 2 3/2\n",
         {{{0, 1, 0}, {0.25f, 0.5f}}, {{0, 1, 0}, {0.25f, 0.5f}}, {{0, 1, 0}, {0.75f, 1}}}},
        {"the values carry across groups", "t 1/2/1 2/2/1 3/2/1\nt 4 5 6\n",
         {{{1, 0, 0}, {0.75f, 1}}, {{1, 0, 0}, {0.75f, 1}}, {{1, 0, 0}, {0.75f, 1}},
          {{1, 0, 0}, {0.75f, 1}}, {{1, 0, 0}, {0.75f, 1}}, {{1, 0, 0}, {0.75f, 1}}}},
        {"polygon corners without texture coordinates carry them", "f 1/1/1 2//1 3//1\n",
         {{{1, 0, 0}, {0.25f, 0.5f}}, {{1, 0, 0}, {0.25f, 0.5f}}, {{1, 0, 0}, {0.25f, 0.5f}}}},
        {"an invisible two-corner polygon still sets them", "f 1/2/2 2/2/2\nf 1//1 2//1 3//1\n",
         {{{1, 0, 0}, {0.75f, 1}}, {{1, 0, 0}, {0.75f, 1}}, {{1, 0, 0}, {0.75f, 1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attributes(draw(kPositions + attrs + c.text)), c.expected);
    }
}

TEST(DrawGeometry, APolygonWithAnIndexOutsideItsListIsSkippedWhole) {
    const std::string attrs = "vt 0.25 0.5\nvn 1 0 0\n";
    // There are eight positions but only one normal and one texture coordinate, so index 9 or -9
    // is outside the positions and index 2 is already outside the other two lists. The valid shape
    // after each bad one shows that the skip ends with the bad shape.
    const std::vector<ShapeCase> cases = {
        {"position past the end", "f 1 2 3\nf 1 2 9\nf 4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
        {"position absent (index 0)", "f 0 2 3\nf 4 5 6\n", {{4, 5, 6}}},
        {"position counted back before the start", "f -9 2 3\nf 4 5 6\n", {{4, 5, 6}}},
        {"normal past the end", "f 1//1 2//9 3//1\nf 4 5 6\n", {{4, 5, 6}}},
        {"texture coordinate past the end", "f 1/1 2/2 3/1\nf 4 5 6\n", {{4, 5, 6}}},
        {"a polygon corner's negative index is absent, not outside", "f 1/-3 2 3\nf 4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
        {"strip with a corner past the end", "t 1 2 9 3\nt 4 5 6\n", {{4, 5, 6}}},
        {"strip normal other than -1 below zero", "t 1//-5 2 3\nt 4 5 6\n", {{4, 5, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(triangles(draw(kPositions + attrs + c.text)), c.expected);
    }

    // A skipped polygon leaves the current texture coordinate as it was.
    const auto g = draw(kPositions + "vt 0.5 0.5\nvt 1 1\nt 1/1 2 3\ng a\nf 4/2 5 9\nt 4 5 6\n");
    // Three vertices from each strip; the polygon between them, with its position 9 out of eight,
    // adds none.
    ASSERT_EQ(g.vertices.size(), 6u);
    // The last corner of the second strip still has texture coordinate 1 from the first strip. An
    // x of 1 would mean that corner 4/2 of the skipped polygon had set it.
    EXPECT_EQ(g.vertices[5].texCoord[0], 0.5f);
}

TEST(DrawGeometry, NeverReadsOutsideAGroupsLists) {
    // Sizes that promise more corners than the lists hold (built by hand, as
    // the reader never does) end the group instead of reading past them.
    MeshObjectList list;
    MeshObject& mesh = list.add();
    mesh.mode = MeshObjectMode::FaceGroups;
    for (int i = 0; i < 3; ++i) mesh.positions.push_back({float(i + 1), 0, 0});
    auto& g = mesh.faceGroups.add();
    g.setMode(ObjFaceGroupMode::Polygons);
    // Indices in the lists count from 0, unlike those in the text, and -1 stands for an absent
    // normal or texture coordinate.
    for (int i = 0; i < 3; ++i) g.addCorner(i, -1, -1);
    g.polygonComplete();
    for (int i = 0; i < 3; ++i) g.addCorner(i, -1, -1);
    g.polygonComplete();
    // The two sizes still promise 3 + 3 corners, but four entries remain: the first polygon uses 0
    // to 2 and the second would need 3 to 5. The normals are cut to the same length, since
    // differing lengths would raise the consistency error instead.
    g.vertexIndices.resize(4);
    g.normalIndices.resize(4);
    g.texCoordIndices.clear();  // no texture-coordinate entries at all is allowed
    EXPECT_EQ(triangles(buildDrawGeometry(list)), std::vector<Triangle>({{1, 2, 3}}));

    mesh.visible = false;
    EXPECT_TRUE(buildDrawGeometry(list).vertices.empty());
    // Made visible again so that the mode alone accounts for the empty drawing below.
    mesh.visible = true;
    mesh.mode = MeshObjectMode::Triangles;
    EXPECT_TRUE(buildDrawGeometry(list).vertices.empty());
}

}  // namespace
}  // namespace vorlan::model::test
