// The drawing handed to the renderer piece by piece (buildDrawing, and
// consumeIntoDrawing, which takes the mesh apart as it reads it): the same
// triangles as the plain drawing, corner for corner; and the mesh that a
// drawing took read again from its source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/draw.h"
#include "model_test_util.h"

namespace vorlan::model::test {
namespace {

// Reads a vertex list as the renderer does, piece by piece, letting each piece
// go once read: a drawing that gave back more than it was let go of would
// have later pieces read as zero.
template <class T, class Store>
void readInPieces(const T* data, std::size_t count, const DrawingSink::LetGo& letGo, Store store) {
    constexpr std::size_t kPiece = 10000;
    for (std::size_t first = 0; first < count; first += kPiece) {
        const std::size_t end = std::min(count, first + kPiece);
        for (std::size_t k = first; k < end; ++k) store(k, data[k]);
        letGo(end);
    }
}

// Collects what a build hands over into one geometry, and checks the order it
// hands it over in: the triangles, then positions, normals and texture
// coordinates, each list once and all of one length.
struct CollectingSink final : DrawingSink {
    void triangles(const std::uint32_t* data, std::size_t count) override {
        EXPECT_EQ(listsSeen, 0);
        geometry.indices.insert(geometry.indices.end(), data, data + count);
    }
    void positions(const Vector3f* data, std::size_t count, const LetGo& letGo) override {
        EXPECT_EQ(listsSeen++, 0);
        geometry.vertices.assign(count, DrawVertex{});
        readInPieces(data, count, letGo, [this](std::size_t k, const Vector3f& v) {
            std::memcpy(geometry.vertices[k].position, &v, sizeof v);
        });
    }
    void normals(const Vector3f* data, std::size_t count, const LetGo& letGo) override {
        EXPECT_EQ(listsSeen++, 1);
        ASSERT_EQ(count, geometry.vertices.size());
        readInPieces(data, count, letGo, [this](std::size_t k, const Vector3f& v) {
            std::memcpy(geometry.vertices[k].normal, &v, sizeof v);
        });
    }
    void texCoords(const TexPoint* data, std::size_t count, const LetGo& letGo) override {
        EXPECT_EQ(listsSeen++, 2);
        ASSERT_EQ(count, geometry.vertices.size());
        readInPieces(data, count, letGo, [this](std::size_t k, const TexPoint& v) {
            std::memcpy(geometry.vertices[k].texCoord, &v, sizeof v);
        });
    }
    DrawGeometry geometry;
    int listsSeen = 0;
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

// Triangles on random corners of `positions` positions, so the lists span
// many huge pages and are given back while they are read. In step, each
// corner takes its position's own texture coordinate and normal (as the
// benchmark's model has); else a normal of another position.
std::string randomModel(int positions, int triangles, bool inStep = true) {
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
            text += " " + n + "/" + n + "/" + (inStep ? n : std::to_string(pick(random) % 5 + 1));
        }
        text += "\n";
    }
    return text;
}

// Quads on a grid of `side` x `side` positions, each corner with its
// position's own texture coordinate and normal ("f 7/7/7 ..."), as sculpt
// grids and most exported models are.
std::string gridModel(int side) {
    std::string text;
    for (int i = 0; i < side * side; ++i) text += "v " + std::to_string(i % side) + " " + std::to_string(i / side) + " 0\n";
    for (int i = 0; i < side * side; ++i) text += "vt 0." + std::to_string(i % side) + " 0." + std::to_string(i / side) + "\n";
    for (int i = 0; i < side * side; ++i) text += "vn 0 0." + std::to_string(i % 10) + " 1\n";
    for (int row = 0; row + 1 < side; ++row)
        for (int column = 0; column + 1 < side; ++column) {
            const int a = row * side + column + 1;
            text += "f";
            for (const int n : {a, a + 1, a + side + 1, a + side})
                text += " " + std::to_string(n) + "/" + std::to_string(n) + "/" + std::to_string(n);
            text += "\n";
        }
    return text;
}

// The mesh read from `text` as the renderer takes it: the lists as the reader
// holds them, with a source (that is never read) so they may be taken apart.
std::unique_ptr<BaseMesh> loadToConsume(const std::string& text) {
    auto mesh = loadText(text);
    mesh->setSource("dummy.obj", [] { return std::make_unique<MemoryStream>(); });
    return mesh;
}

TEST(Drawing, HasThePlainDrawingsTrianglesAlsoWhenItTakesTheMeshApart) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t vertices;  // one per position, one more per further combination
    };
    const Case cases[] = {
        {"a quad, one vertex per position", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1 4/1/1\n", 4},
        {"positions met again with other normals and texture coordinates, an unused position",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 9 9 9\nvt 0 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\n"
         "f 1/1/1 2/1/1 3/1/1\nf 1/2/1 3/1/2 4/1/1\nf 1/2/1 2/1/1 4/2/2\n", 5 + 3},
        {"computed normals, carried texture coordinates, skipped and short polygons",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 0\nvt 0.5 0.5\nvn 0 0 1\n"
         "f 1 2 3 4\nf 5 2 3\nf 1/1 2 3\nf 1 2\nf 1 2 9\nf -5 -4 -3 -2\ng other\nf 1//1 3//1 4//1\nf 2 3 4\n", 0},
        {"strips and pending corners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 0\nt 1 2 3\nq 4 5\nq 2\nt 1 2\nt 1 2 3 4 5\n", 0},
        {"no faces", "v 0 0 0\nv 1 0 0\n", 0},
        {"empty", "", 0},
        {"large, random corners", randomModel(200000, 200000), 200000},
        {"large, random corners, normals not in step", randomModel(200000, 200000, false), 0},
        {"a grid, every corner in step", gridModel(40), 40 * 40},
        // Corners in step, but the lists disagree in length: a vertex beyond
        // the shorter lists is never drawn.
        {"in step, more normals than positions, a polygon past the texture coordinates",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 1\nvn 1 1 1\n"
         "f 1/1/1 2/2/2 3/3/3\nf 1/1/1 3/3/3 4/4/4\nt 1/1/1 2/2/2 3/3/3\n", 4},
        {"each position with one normal and texture coordinate, not its own",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n"
         "f 1/2/2 2/3/3 3/1/1\nf 3/1/1 2/3/3 1/2/2\n", 3},
        {"in step in one group, not in the next", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 1\nvt 1 0\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n"
         "f 1/1/1 2/2/2 3/3/3\ng b\nf 3/1/2 2/2/2 1/3/3\n", 3 + 2},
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

        // The renderer's road: the lists as the reader holds them.
        const auto held = loadToConsume(c.text);
        MeshObjectList* lists = held->meshObjectsToConsume();
        ASSERT_NE(lists, nullptr);
        CollectingSink renderers;
        consumeIntoDrawing(*lists, renderers);
        expectSameDrawing(plain, renderers);
        if (c.vertices != 0) {
            EXPECT_EQ(renderers.geometry.vertices.size(), c.vertices);
        }
        EXPECT_EQ(lists->count(), 0u);
    }
}

// A list the mesh holds as the drawing needs it goes to the taker as it is,
// without a copy beside it: the drawing of a large model in step adds nothing
// to the mesh but the triangles.
TEST(Drawing, ListsInStepAreHandedOverAsTheMeshHoldsThem) {
    struct Handed final : DrawingSink {
        void triangles(const std::uint32_t*, std::size_t count) override { indices += count; }
        void positions(const Vector3f* data, std::size_t count, const LetGo&) override { lists[0] = {data, count}; }
        void normals(const Vector3f* data, std::size_t count, const LetGo&) override { lists[1] = {data, count}; }
        void texCoords(const TexPoint* data, std::size_t count, const LetGo&) override { lists[2] = {data, count}; }
        std::size_t indices = 0;
        std::pair<const void*, std::size_t> lists[3];
    };
    struct Case {
        const char* name;
        std::string text;
        bool normalsAsHeld, texCoordsAsHeld;
        bool furtherVertices;  // then the positions are more than the mesh's own
    };
    const Case cases[] = {
        {"a grid in step", gridModel(30), true, true, false},
        {"normals in step, texture coordinates shared", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n"
         "f 1/1/1 2/1/2 3/1/3\n", true, false, false},
        {"no texture coordinates", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\nf 1//1 2//2 3//3\n", true, false, false},
        {"each position with one normal, not its own", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
         "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nf 1/1/2 2/2/3 3/3/1\n", false, true, false},
        {"a position met with two normals", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n"
         "f 1/1/1 2/2/2 3/3/3\nf 1/1/2 3/3/3 2/2/2\n", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool consume : {false, true}) {
            const auto mesh = consume ? loadToConsume(c.text) : loadText(c.text);
            MeshObjectList& lists = consume ? *mesh->meshObjectsToConsume() : mesh->meshObjects();
            const MeshObject& object = lists[0];
            const void* held[3] = {object.positions.data(), object.normals.data(), object.texCoords.data()};
            const std::size_t positions = object.positions.size();
            Handed handed;
            if (consume)
                consumeIntoDrawing(lists, handed);
            else
                buildDrawing(lists, handed);
            EXPECT_NE(handed.indices, 0u);
            if (!c.furtherVertices) {
                EXPECT_EQ(handed.lists[0], std::make_pair(held[0], positions));
            }
            EXPECT_EQ(handed.lists[1].first == held[1], c.normalsAsHeld);
            EXPECT_EQ(handed.lists[2].first == held[2], c.texCoordsAsHeld);
            for (const auto& list : handed.lists) EXPECT_GE(list.second, positions);
        }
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
