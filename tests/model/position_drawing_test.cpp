// The drawing handed to the renderer piece by piece (buildDrawing, and
// consumeIntoDrawing, which takes the mesh apart as it reads it): the same
// triangles as the plain drawing, corner for corner; and the mesh that a
// drawing took read again from its source.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/draw.h"
#include "model_test_util.h"

namespace vorlan::model::test {
namespace {

// Collects what a build hands over, and checks the order it hands it over in.
struct CollectingSink final : DrawingSink {
    void indices(const std::uint32_t* data, std::size_t count) override {
        EXPECT_FALSE(indicesSeen);
        indicesSeen = true;
        geometry.indices.assign(data, data + count);
    }
    void vertices(const DrawVertex* data, std::size_t count) override {
        EXPECT_TRUE(indicesSeen);
        geometry.vertices.assign(data, data + count);
    }
    DrawGeometry geometry;
    bool indicesSeen = false;
};

// Every corner of every triangle with bit for bit the plain drawing's values.
void expectSameDrawing(const DrawGeometry& plain, const CollectingSink& sink) {
    const DrawGeometry& built = sink.geometry;
    ASSERT_EQ(built.indices.size(), plain.indices.size());
    for (std::size_t k = 0; k < plain.indices.size(); ++k) {
        ASSERT_LT(built.indices[k], built.vertices.size());
        EXPECT_EQ(std::memcmp(&built.vertices[built.indices[k]], &plain.vertices[plain.indices[k]], sizeof(DrawVertex)), 0)
            << "corner " << k;
    }
}

// Triangles on random corners of `positions` positions (each with its own
// texture coordinate and normal, as the benchmark's model has), so the
// lists span many huge pages and are given back while they are read.
std::string randomModel(int positions, int triangles) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(1, positions);
    std::string text;
    for (int i = 0; i < positions; ++i) text += "v " + std::to_string(i) + " " + std::to_string(i % 97) + " 1\n";
    for (int i = 0; i < positions; ++i) text += "vt 0." + std::to_string(i % 1000) + " 0.5\n";
    for (int i = 0; i < positions; ++i) text += "vn 0 " + std::to_string(i % 3) + " 1\n";
    for (int i = 0; i < triangles; ++i) {
        text += "f";
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::to_string(pick(random));
            text += " " + n + "/" + n + "/" + n;
        }
        text += "\n";
    }
    return text;
}

TEST(Drawing, HasThePlainDrawingsTrianglesAlsoWhenItTakesTheMeshApart) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t vertices;  // one per drawn position, one more per further combination
    };
    const Case cases[] = {
        {"a quad, one vertex per position", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1 4/1/1\n", 4},
        {"positions met again with other normals and texture coordinates, an unused position",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 9 9 9\nvt 0 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\n"
         "f 1/1/1 2/1/1 3/1/1\nf 1/2/1 3/1/2 4/1/1\nf 1/2/1 2/1/1 4/2/2\n", 4 + 3},
        {"computed normals, carried texture coordinates, skipped and short polygons",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 0\nvt 0.5 0.5\nvn 0 0 1\n"
         "f 1 2 3 4\nf 5 2 3\nf 1/1 2 3\nf 1 2\nf 1 2 9\nf -5 -4 -3 -2\ng other\nf 1//1 3//1 4//1\nf 2 3 4\n", 0},
        {"strips and pending corners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 0\nt 1 2 3\nq 4 5\nq 2\nt 1 2\nt 1 2 3 4 5\n", 0},
        {"no faces", "v 0 0 0\nv 1 0 0\n", 0},
        {"empty", "", 0},
        {"large, random corners", randomModel(200000, 200000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawGeometry plain = buildDrawGeometry(loadText(c.text)->meshObjects());

        const auto kept = loadText(c.text);
        CollectingSink built;
        buildDrawing(kept->meshObjects(), built);
        expectSameDrawing(plain, built);
        if (c.vertices != 0) {
            EXPECT_EQ(built.geometry.vertices.size(), c.vertices);
        }
        EXPECT_EQ(buildDrawGeometry(kept->meshObjects()).indices, plain.indices) << "the mesh was changed";

        const auto taken = loadText(c.text);
        CollectingSink consumed;
        consumeIntoDrawing(taken->meshObjects(), consumed);
        expectSameDrawing(plain, consumed);
        EXPECT_EQ(taken->meshObjects().count(), 0u);
    }
}

TEST(Drawing, AGroupWhoseListsDifferTakesTheMeshApartAndFails) {
    MeshObjectList list;
    MeshObject& mesh = list.add();
    mesh.mode = MeshObjectMode::FaceGroups;
    for (int i = 0; i < 3; ++i) mesh.positions.push_back({float(i), 0, 0});
    auto& group = mesh.faceGroups.add();
    group.setMode(ObjFaceGroupMode::Polygons);
    for (int i = 0; i < 3; ++i) group.addCorner(i, -1, -1);
    group.polygonComplete();
    group.normalIndices.resize(2);
    CollectingSink sink;
    EXPECT_THROW(consumeIntoDrawing(list, sink), ModelAssertion);
    EXPECT_EQ(list.count(), 0u);
}

TEST(MeshSource, ListsThatADrawingTookAreReadAgainWithoutAStructureChange) {
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.5\nf 1/1 2/1 3/1\n";
    BaseMesh mesh;
    MemoryStream first;
    first.write(text.data(), text.size());
    first.setPosition(0);
    mesh.loadMeshFromStream("dummy.obj", first);
    // Without a source the lists are never handed out to be taken apart.
    EXPECT_EQ(mesh.meshObjectsToConsume(), nullptr);

    int opened = 0;
    const auto source = [&] {
        ++opened;
        auto stream = std::make_unique<MemoryStream>();
        stream->write(text.data(), text.size());
        stream->setPosition(0);
        return std::unique_ptr<Stream>(std::move(stream));
    };
    mesh.setSource("dummy.obj", source);
    const auto revision = mesh.structureRevision();
    MeshObjectList* taken = mesh.meshObjectsToConsume();
    ASSERT_NE(taken, nullptr);
    CollectingSink sink;
    consumeIntoDrawing(*taken, sink);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(sink.geometry.indices.size(), 3u);

    ASSERT_EQ(mesh.meshObjects().count(), 1u);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(mesh.meshObjects()[0].positions.size(), 3u);
    EXPECT_EQ(mesh.meshObjects()[0].texCoords[0].x, 0.25f);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(mesh.structureRevision(), revision);

    // A new read forgets the source: those lists could not come back.
    MemoryStream second;
    second.write(text.data(), text.size());
    second.setPosition(0);
    mesh.loadMeshFromStream("dummy.obj", second);
    EXPECT_EQ(mesh.meshObjectsToConsume(), nullptr);
}

}  // namespace
}  // namespace vorlan::model::test
