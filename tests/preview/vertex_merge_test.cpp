// The renderer's merged drawing must leave every triangle's corners exactly as
// the model's drawing function made them; a plain reference merge checks it.
#include "reference_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "convert/stream.h"
#include "model/base_mesh.h"
#include "model/mesh.h"

namespace vorlan::preview {
namespace {

using model::DrawGeometry;
using model::DrawVertex;
using test::mergeIdenticalVertices;

bool same(const DrawVertex& a, const DrawVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameTriangles(const DrawGeometry& before, const DrawGeometry& after) {
    ASSERT_EQ(before.indices.size(), after.indices.size());
    for (std::size_t k = 0; k < before.indices.size(); ++k) {
        ASSERT_LT(after.indices[k], after.vertices.size());
        EXPECT_TRUE(same(before.vertices[before.indices[k]], after.vertices[after.indices[k]])) << "corner " << k;
    }
}

TEST(mergeIdenticalVertices, SharedCornersOfAGridAreStoredOnce) {
    // A 3 x 3 grid of quads, one vertex per polygon corner as the model draws
    // them: 36 corners on 16 distinct points.
    DrawGeometry geometry;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const auto base = std::uint32_t(geometry.vertices.size());
            const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (const auto& c : corners)
                geometry.vertices.push_back({{float(c[0]), float(c[1]), 0}, {0, 0, 1}, {c[0] / 3.0f, c[1] / 3.0f}});
            geometry.indices.insert(geometry.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    const DrawGeometry before = geometry;
    mergeIdenticalVertices(geometry);
    EXPECT_EQ(geometry.vertices.size(), 16u);
    expectSameTriangles(before, geometry);
    // The first of each set is kept, in order.
    EXPECT_TRUE(same(geometry.vertices[0], before.vertices[0]));
    EXPECT_TRUE(same(geometry.vertices[1], before.vertices[1]));
}

TEST(mergeIdenticalVertices, DifferentAttributesAndSignedZerosStayApart) {
    // The same position with another normal, texture coordinate or a -0 is
    // another vertex: it may light or texture differently.
    DrawGeometry geometry;
    geometry.vertices = {
        {{1, 2, 3}, {0, 0, 1}, {0, 0}},  {{1, 2, 3}, {0, 1, 0}, {0, 0}}, {{1, 2, 3}, {0, 0, 1}, {0.5f, 0}},
        {{1, 2, 3}, {0, 0, 1}, {-0.0f, 0}}, {{1, 2, 3}, {0, 0, 1}, {0, 0}}, {{NAN, 0, 0}, {0, 0, 1}, {0, 0}},
    };
    geometry.indices = {0, 1, 2, 3, 4, 5};
    const DrawGeometry before = geometry;
    mergeIdenticalVertices(geometry);
    EXPECT_EQ(geometry.vertices.size(), 5u);
    expectSameTriangles(before, geometry);
    EXPECT_EQ(geometry.indices[4], 0u);
}

TEST(mergeIdenticalVertices, ManyRandomRepeats) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 499);
    DrawGeometry geometry;
    for (int i = 0; i < 30000; ++i) {
        const int p = pick(random);
        geometry.vertices.push_back({{float(p), float(p % 7), 0}, {0, 0, float(p % 3)}, {float(p % 11), 0}});
        geometry.indices.push_back(std::uint32_t(i));
    }
    const DrawGeometry before = geometry;
    mergeIdenticalVertices(geometry);
    EXPECT_LE(geometry.vertices.size(), 500u);
    expectSameTriangles(before, geometry);
}

// The drawing built with merging must be, vertex for vertex and index for
// index, the plain drawing merged afterwards.
void expectMergedBuildMatches(const model::MeshObjectList& list) {
    DrawGeometry expected = model::buildDrawGeometry(list);
    mergeIdenticalVertices(expected);
    const DrawGeometry merged = model::buildMergedDrawGeometry(list);
    ASSERT_EQ(merged.vertices.size(), expected.vertices.size());
    for (std::size_t k = 0; k < expected.vertices.size(); ++k)
        EXPECT_TRUE(same(merged.vertices[k], expected.vertices[k])) << "vertex " << k;
    EXPECT_EQ(merged.indices, expected.indices);
}

TEST(MergedDrawGeometry, IsThePlainDrawingMerged) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string grid;  // a 30 x 30 grid whose first row repeats its positions under other indices
    for (int y = 0; y <= 30; ++y)
        for (int x = 0; x <= 30; ++x) {
            const float fx = y == 0 ? 0.0f : float(x) / 30;
            grid += "v " + std::to_string(fx) + " " + std::to_string(float(y) / 30) + " 0\n";
            grid += "vt " + std::to_string(fx) + " " + std::to_string(float(y) / 30) + "\n";
            grid += "vn 0 0 " + std::string(x % 2 ? "1" : "-1") + "\n";
        }
    const auto corner = [](int k) {
        const std::string n = std::to_string(k);
        std::string text(" ");
        text.append(n).append("/").append(n).append("/").append(n);
        return text;
    };
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const int a = y * 31 + x + 1;
            grid.append("f").append(corner(a)).append(corner(a + 1)).append(corner(a + 32)).append(corner(a + 31));
            grid.append("\n");
        }
    const Case cases[] = {
        {"grid with repeated positions", grid},
        {"computed normals, carried texture coordinates, skipped and short polygons",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 0\nvt 0.5 0.5\nvn 0 0 1\n"
         "f 1 2 3 4\nf 5 2 3\nf 1/1 2 3\nf 1 2\nf 1 2 9\nf -5 -4 -3 -2\ng other\nf 1//1 3//1 4//1\n"
         "f 2 3 4\n"},
        {"strips", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 0\nt 1 2 3\nq 4 5\nq 2\nt 1 2\nt 1 2 3 4 5\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model::BaseMesh mesh;
        MemoryStream stream;
        stream.write(c.text.data(), c.text.size());
        stream.setPosition(0);
        mesh.loadMeshFromStream("dummy.obj", stream);
        expectMergedBuildMatches(mesh.meshObjects());
    }
}

TEST(MergedDrawGeometry, KeepsMeshObjectsApartByTheirOwnPositions) {
    // Two mesh objects whose position lists overlap in index but not in value,
    // and a third object that is hidden.
    model::MeshObjectList list;
    for (int m = 0; m < 3; ++m) {
        model::MeshObject& object = list.add();
        object.mode = model::MeshObjectMode::FaceGroups;
        object.visible = m != 1;
        for (int i = 0; i < 4; ++i) object.positions.push_back({float(i % 2), float(i / 2), float(m % 2)});
        auto& group = object.faceGroups.add();
        group.setMode(model::ObjFaceGroupMode::Polygons);
        for (const int i : {0, 1, 3, 2}) group.addCorner(i, -1, -1);
        group.polygonComplete();
        for (const int i : {1, 3, 2}) group.addCorner(i, -1, -1);
        group.polygonComplete();
    }
    expectMergedBuildMatches(list);
    EXPECT_EQ(model::buildMergedDrawGeometry(list).vertices.size(), 4u);
}

}  // namespace
}  // namespace vorlan::preview
