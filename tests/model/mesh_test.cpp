// The mesh model's operations, its consistency errors and the format registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "model/draw.h"
#include "model_test_util.h"

namespace vorlan::model::test {
namespace {

// One misuse of the model: `run` has to raise a ModelAssertion whose text is `text`, and
// `operation` names the case in a failure.
struct ConsistencyCase {
    const char* operation;
    const char* text;
    std::function<void()> run;
};

TEST(MeshModel, ConsistencyErrorsCarryTheirTextAndTheSourceLocation) {
    // The cases share this list and mesh by reference and run in order, so groups added by one are
    // still there for the next unless it clears them.
    MeshObjectList list;
    MeshObject& mesh = list.add();
    mesh.mode = MeshObjectMode::FaceGroups;
    mesh.positions.push_back({0, 0, 0});
    const std::vector<ConsistencyCase> cases = {
        {"set mode after corners", "Decide on the mode before adding vertices.",
         [&] {
             // A new group starts in strip mode, so a single corner is enough to make the change
             // to polygons an error.
             auto& g = mesh.faceGroups.add();
             g.addCorner(0, -1, -1);
             g.setMode(ObjFaceGroupMode::Polygons);
         }},
        {"PolygonComplete in a strip group",
         "PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons.",
         [&] { mesh.faceGroups.add().polygonComplete(); }},
        {"draw with fewer normal indices than corners",
         "Number of Vertices does not match number of Normals or Texture coordinates.",
         [&] {
             // Drops the groups that the earlier cases left, so that the error can only come from
             // the group built here.
             mesh.faceGroups.clear();
             auto& g = mesh.faceGroups.add();
             g.setMode(ObjFaceGroupMode::Polygons);
             for (int i = 0; i < 3; ++i) g.addCorner(0, -1, -1);
             g.polygonComplete();
             // Two normal indices now stand against three corners.
             g.normalIndices.resize(2);
             buildDrawGeometry(list);
         }},
        {"draw with some, but too few, texture-coordinate indices",
         "Number of Vertices does not match number of Normals or Texture coordinates.",
         [&] {
             // Without this the previous case's faulty group would raise the same text, and this
             // case would pass without testing anything.
             mesh.faceGroups.clear();
             auto& g = mesh.faceGroups.add();
             for (int i = 0; i < 3; ++i) g.addCorner(0, -1, -1);
             // One entry for three corners is an error, whereas an empty texture-coordinate list
             // is allowed.
             g.texCoordIndices.resize(1);
             buildDrawGeometry(list);
         }},
    };
    const std::regex located(R"(^(.*) \(model/[a-z_]+\.cpp, line [0-9]+\)$)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            c.run();
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the whole test.
            ADD_FAILURE() << "no error";
        } catch (const ModelAssertion& e) {
            EXPECT_EQ(e.text(), c.text);
            std::cmatch parts;
            // Has to stop the test on a mismatch, because parts[1] is read next. The match points
            // into the exception's own message, so it may be used only inside this handler.
            ASSERT_TRUE(std::regex_match(e.what(), parts, located)) << e.what();
            EXPECT_EQ(parts[1].str(), c.text);
        }
    }
}

TEST(MeshModel, FaceGroupModeAndPolygonBookkeeping) {
    MeshObjectList list;
    auto& g = list.add().faceGroups.add();
    EXPECT_EQ(g.mode(), ObjFaceGroupMode::Strip);
    EXPECT_TRUE(g.groupName.empty());
    EXPECT_TRUE(g.materialName.empty());

    g.setMode(ObjFaceGroupMode::Polygons);
    for (int i = 0; i < 5; ++i) g.addCorner(i, -1, -1);
    g.polygonComplete();  // five pending corners become one polygon
    g.addCorner(0, -1, -1);
    g.polygonComplete();  // so does one
    g.addCorner(1, 2, 3);
    g.setMode(ObjFaceGroupMode::Polygons);  // the same mode: allowed with corners
    // Only completed polygons have a size; the corner added last is in the index lists but not
    // here. That makes 5 + 1 + 1 = 7 vertex indices with one pending.
    EXPECT_EQ(std::vector<std::int32_t>(g.polygonSizes().begin(), g.polygonSizes().end()),
              std::vector<std::int32_t>({5, 1}));
    EXPECT_EQ(g.pendingCorners(), 1);
    EXPECT_EQ(g.vertexIndices.size(), 7u);
    EXPECT_EQ(g.normalIndices.back(), 2);
    EXPECT_EQ(g.texCoordIndices.back(), 3);

    // Takes index 1 in the list, which puts the next group at index 2, where it is looked up
    // below.
    auto& fresh = list[0].faceGroups.add();
    fresh.setMode(ObjFaceGroupMode::Polygons);
    fresh.addCorner(0, 0, 0);
    fresh.polygonComplete();
    auto& empty = list[0].faceGroups.add();
    empty.setMode(ObjFaceGroupMode::Polygons);
    // Completing without a pending corner is no error and adds no corner, so the mode may still be
    // changed afterwards.
    empty.polygonComplete();
    empty.setMode(ObjFaceGroupMode::Strip);  // switching back discards the size list
    EXPECT_TRUE(empty.polygonSizes().empty());
    EXPECT_EQ(&list[0].faceGroups[2], &empty);
    // The owners are compared by address: a group and an object refer to the very lists that hold
    // them.
    EXPECT_EQ(&empty.owner(), &list[0].faceGroups);
    EXPECT_EQ(&list[0].owner(), &list);
}

TEST(MeshModel, OrderingByMaterialIsStable) {
    MeshObjectList list;
    auto& groups = list.add().faceGroups;
    // The number in each tag is the order of creation within its material, so a sort that is not
    // stable shows up as swapped tags.
    const std::vector<std::pair<const char*, const char*>> created = {
        {"b", "b1"}, {"", "e1"}, {"a", "a1"}, {"b", "b2"}, {"", "e2"}, {"a", "a2"}, {"", "e3"}, {"B", "B1"}};
    for (const auto& [material, tag] : created) {
        auto& g = groups.add();
        g.materialName = material;
        g.groupName = tag;
    }
    groups.sortByMaterial();
    std::vector<std::string> order;
    for (std::size_t i = 0; i < groups.count(); ++i)
        order.push_back(dynamic_cast<ObjFaceGroup&>(groups[i]).groupName);
    // Groups without a material come first, and "B" comes before "a", so the comparison is by
    // character code and case matters.
    EXPECT_EQ(order, std::vector<std::string>({"e1", "e2", "e3", "B1", "a1", "a2", "b1", "b2"}));
}

TEST(FormatRegistry, HoldsTheTwoObjEntriesAndSearchesFromTheLast) {
    const auto& items = vectorFileFormats().items();
    // Other formats may follow the two, but these have to be the first, and the lines below index
    // them without a further check.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].extension, "obj");
    EXPECT_EQ(items[0].description, "WaveFront model file");
    EXPECT_EQ(items[1].extension, "objf");
    EXPECT_EQ(items[1].description, "Stripe model file");

    ModelFormatList formats;
    const ModelReaderMaker first = [](BaseMesh& o) -> std::unique_ptr<ModelReader> {
        return std::make_unique<ObjReader>(o);
    };
    // Builds the same reader as the first; the two differ only as values, which is what lets
    // findExt show which entry it found.
    const ModelReaderMaker second = [](BaseMesh& o) -> std::unique_ptr<ModelReader> {
        return std::make_unique<ObjReader>(o);
    };
    formats.add("obj", "first", first);
    formats.add("OBJ", "second", second);
    // The extension is stored in lower case, so "OBJ" becomes a second entry for "obj", and the
    // search then finds this later one.
    EXPECT_EQ(formats.items()[1].extension, "obj");
    EXPECT_EQ(formats.findExt("obj"), second);
    EXPECT_EQ(formats.findExt("stl"), nullptr);
}

TEST(FormatRegistry, LoadMeshFromStreamPicksTheReaderByTheExtension) {
    const std::string text = "v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n";
    struct Case {
        const char* fileName;
        // The quotes are part of the expected text, so "\"\"" checks that the reported extension
        // is empty and not merely that some error came.
        const char* error;  // UnknownModelFormat's extension, or nullptr when the read goes ahead
    };
    const std::vector<Case> cases = {
        {"dummy.obj", nullptr},     {"MODEL.OBJ", nullptr},        {"strips.Objf", nullptr},
        {"a.b/model.obj", nullptr}, {"model.stl", "\"stl\""},      {"model", "\"\""},
        {"dir.obj/model", "\"\""},  {"model.obj.bak", "\"bak\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        // Folders are named with the system's separator ("\\" on Windows).
        std::string fileName = c.fileName;
        // A dot in a folder's name must not count as an extension, which these cases test only if
        // the system sees a separator there.
        std::replace(fileName.begin(), fileName.end(), '/', char(std::filesystem::path::preferred_separator));
        BaseMesh mesh;
        mesh.meshObjects().add();
        mesh.meshObjects().add();
        MemoryStream stream;
        stream.write(text.data(), text.size());
        stream.setPosition(0);
        if (!c.error) {
            mesh.loadMeshFromStream(fileName, stream);
            ASSERT_EQ(mesh.meshObjects().count(), 1u);  // the old objects went first
            EXPECT_EQ(mesh.meshObjects()[0].positions.size(), 3u);
            // Adding the two objects by hand left the revision at 0; the whole read raises it by
            // one.
            EXPECT_EQ(mesh.structureRevision(), 1u);
            continue;
        }
        try {
            mesh.loadMeshFromStream(fileName, stream);
            ADD_FAILURE() << "no error";
        } catch (const UnknownModelFormat& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        // An unknown extension still costs the mesh its old objects, but nothing is read from the
        // stream and the revision stays the same.
        EXPECT_EQ(mesh.meshObjects().count(), 0u);
        EXPECT_EQ(stream.position(), 0u);
        EXPECT_EQ(mesh.structureRevision(), 0u);
    }
}

TEST(FormatRegistry, AnEmptyFileNameLeavesTheMeshAsItWas) {
    const auto mesh = loadText("v 1 2 3\n");
    MemoryStream stream;
    stream.write("v 4 5 6\n", 8);
    stream.setPosition(0);
    // An empty name returns quietly and keeps the objects, unlike "model" above, whose extension
    // is just as empty but which raises the error and clears the mesh.
    mesh->loadMeshFromStream("", stream);
    ASSERT_EQ(mesh->meshObjects().count(), 1u);
    EXPECT_EQ(mesh->meshObjects()[0].positions[0].x, 1);
    EXPECT_EQ(stream.position(), 0u);
    // The 1 comes from the load in loadText; the second call adds nothing to it.
    EXPECT_EQ(mesh->structureRevision(), 1u);
}

}  // namespace
}  // namespace vorlan::model::test
