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

struct ConsistencyCase {
    const char* operation;
    const char* text;
    std::function<void()> run;
};

TEST(MeshModel, ConsistencyErrorsCarryTheirTextAndTheSourceLocation) {
    TMeshObjectList list;
    TMeshObject& mesh = list.Add();
    mesh.Mode = TMeshObjectMode::momFaceGroups;
    mesh.Positions.push_back({0, 0, 0});
    const std::vector<ConsistencyCase> cases = {
        {"set mode after corners", "Decide on the mode before adding vertices.",
         [&] {
             auto& g = mesh.FaceGroups.Add();
             g.AddCorner(0, -1, -1);
             g.SetMode(objfgmmPolygons);
         }},
        {"PolygonComplete in a strip group",
         "PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons.",
         [&] { mesh.FaceGroups.Add().PolygonComplete(); }},
        {"draw with fewer normal indices than corners",
         "Number of Vertices does not match number of Normals or Texture coordinates.",
         [&] {
             mesh.FaceGroups.Clear();
             auto& g = mesh.FaceGroups.Add();
             g.SetMode(objfgmmPolygons);
             for (int i = 0; i < 3; ++i) g.AddCorner(0, -1, -1);
             g.PolygonComplete();
             g.NormalIndices.resize(2);
             buildDrawGeometry(list);
         }},
        {"draw with some, but too few, texture-coordinate indices",
         "Number of Vertices does not match number of Normals or Texture coordinates.",
         [&] {
             mesh.FaceGroups.Clear();
             auto& g = mesh.FaceGroups.Add();
             for (int i = 0; i < 3; ++i) g.AddCorner(0, -1, -1);
             g.TexCoordIndices.resize(1);
             buildDrawGeometry(list);
         }},
    };
    const std::regex located(R"(^(.*) \(model/[a-z_]+\.cpp, line [0-9]+\)$)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Text(), c.text);
            std::cmatch parts;
            ASSERT_TRUE(std::regex_match(e.what(), parts, located)) << e.what();
            EXPECT_EQ(parts[1].str(), c.text);
        }
    }
}

TEST(MeshModel, FaceGroupModeAndPolygonBookkeeping) {
    TMeshObjectList list;
    auto& g = list.Add().FaceGroups.Add();
    EXPECT_EQ(g.Mode(), objfgmmStrip);
    EXPECT_TRUE(g.GroupName.empty());
    EXPECT_TRUE(g.MaterialName.empty());

    g.SetMode(objfgmmPolygons);
    for (int i = 0; i < 5; ++i) g.AddCorner(i, -1, -1);
    g.PolygonComplete();  // five pending corners become one polygon
    g.AddCorner(0, -1, -1);
    g.PolygonComplete();  // so does one
    g.AddCorner(1, 2, 3);
    g.SetMode(objfgmmPolygons);  // the same mode: allowed with corners
    EXPECT_EQ(std::vector<std::int32_t>(g.PolygonSizes().begin(), g.PolygonSizes().end()),
              std::vector<std::int32_t>({5, 1}));
    EXPECT_EQ(g.PendingCorners(), 1);
    EXPECT_EQ(g.VertexIndices.size(), 7u);
    EXPECT_EQ(g.NormalIndices.back(), 2);
    EXPECT_EQ(g.TexCoordIndices.back(), 3);

    auto& fresh = list[0].FaceGroups.Add();
    fresh.SetMode(objfgmmPolygons);
    fresh.AddCorner(0, 0, 0);
    fresh.PolygonComplete();
    auto& empty = list[0].FaceGroups.Add();
    empty.SetMode(objfgmmPolygons);
    empty.PolygonComplete();
    empty.SetMode(objfgmmStrip);  // switching back discards the size list
    EXPECT_TRUE(empty.PolygonSizes().empty());
    EXPECT_EQ(&list[0].FaceGroups[2], &empty);
    EXPECT_EQ(&empty.Owner(), &list[0].FaceGroups);
    EXPECT_EQ(&list[0].Owner(), &list);
}

TEST(MeshModel, OrderingByMaterialIsStable) {
    TMeshObjectList list;
    auto& groups = list.Add().FaceGroups;
    const std::vector<std::pair<const char*, const char*>> created = {
        {"b", "b1"}, {"", "e1"}, {"a", "a1"}, {"b", "b2"}, {"", "e2"}, {"a", "a2"}, {"", "e3"}, {"B", "B1"}};
    for (const auto& [material, tag] : created) {
        auto& g = groups.Add();
        g.MaterialName = material;
        g.GroupName = tag;
    }
    groups.SortByMaterial();
    std::vector<std::string> order;
    for (std::size_t i = 0; i < groups.Count(); ++i)
        order.push_back(dynamic_cast<TOBJFGVertexNormalTexIndexList&>(groups[i]).GroupName);
    EXPECT_EQ(order, std::vector<std::string>({"e1", "e2", "e3", "B1", "a1", "a2", "b1", "b2"}));
}

TEST(FormatRegistry, HoldsTheTwoObjEntriesAndSearchesFromTheLast) {
    const auto& items = vectorFileFormats().Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].Extension, "obj");
    EXPECT_EQ(items[0].Description, "WaveFront model file");
    EXPECT_EQ(items[1].Extension, "objf");
    EXPECT_EQ(items[1].Description, "Stripe model file");

    TVectorFileFormatsList formats;
    const TVectorFileClass first = [](TGLBaseMesh& o) -> std::unique_ptr<TVectorFile> {
        return std::make_unique<TGLOBJVectorFile>(o);
    };
    const TVectorFileClass second = [](TGLBaseMesh& o) -> std::unique_ptr<TVectorFile> {
        return std::make_unique<TGLOBJVectorFile>(o);
    };
    formats.Add("obj", "first", first);
    formats.Add("OBJ", "second", second);
    EXPECT_EQ(formats.Items()[1].Extension, "obj");
    EXPECT_EQ(formats.FindExt("obj"), second);
    EXPECT_EQ(formats.FindExt("stl"), nullptr);
}

TEST(FormatRegistry, LoadMeshFromStreamPicksTheReaderByTheExtension) {
    const std::string text = "v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n";
    struct Case {
        const char* fileName;
        const char* error;  // EInvalidVectorFile's extension, or nullptr when the read goes ahead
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
        std::replace(fileName.begin(), fileName.end(), '/', char(std::filesystem::path::preferred_separator));
        TGLBaseMesh mesh;
        mesh.MeshObjects().Add();
        mesh.MeshObjects().Add();
        TMemoryStream stream;
        stream.Write(text.data(), text.size());
        stream.SetPosition(0);
        if (!c.error) {
            mesh.LoadMeshFromStream(fileName, stream);
            ASSERT_EQ(mesh.MeshObjects().Count(), 1u);  // the old objects went first
            EXPECT_EQ(mesh.MeshObjects()[0].Positions.size(), 3u);
            EXPECT_EQ(mesh.StructureRevision(), 1u);
            continue;
        }
        try {
            mesh.LoadMeshFromStream(fileName, stream);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidVectorFile& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(mesh.MeshObjects().Count(), 0u);
        EXPECT_EQ(stream.Position(), 0u);
        EXPECT_EQ(mesh.StructureRevision(), 0u);
    }
}

TEST(FormatRegistry, AnEmptyFileNameLeavesTheMeshAsItWas) {
    const auto mesh = loadText("v 1 2 3\n");
    TMemoryStream stream;
    stream.Write("v 4 5 6\n", 8);
    stream.SetPosition(0);
    mesh->LoadMeshFromStream("", stream);
    ASSERT_EQ(mesh->MeshObjects().Count(), 1u);
    EXPECT_EQ(mesh->MeshObjects()[0].Positions[0].X, 1);
    EXPECT_EQ(stream.Position(), 0u);
    EXPECT_EQ(mesh->StructureRevision(), 1u);
}

}  // namespace
}  // namespace vorlan::model::test
