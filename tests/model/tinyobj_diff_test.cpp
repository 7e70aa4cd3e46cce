// The reader against tinyobjloader on a plain file: both must find the same
// positions, texture coordinates, normals and face corners.
#include <gtest/gtest.h>

#include <tiny_obj_loader.h>

#include <vector>

#include "model_test_util.h"

namespace vorlan::model::test {
namespace {

// Reads one OBJ file with both the project's reader and tinyobjloader and compares the results.
// The attribute arrays are checked first, element by element, then each side's groups are
// flattened into corner triples, polygon sizes and names that must match in order. The size
// assertions come before the loops because the loops index both sides with one counter.
TEST(ObjReaderDifferential, AgreesWithTinyobjloaderOnAPlainFile) {
    const std::string path = std::string(VORLAN_TEST_DATA) + "/model/two_groups_textured.obj";
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    // The last argument turns triangulation off. With it on, a quad would come back as two
    // triangles with six corners, and neither corners nor polygon sizes could match.
    ASSERT_TRUE(tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, false)) << err;

    const auto mesh = loadText(readFile(path));
    const MeshObject& m = mesh->meshObjects()[0];

    // tinyobjloader keeps coordinates in one flat array, three floats to a position, so position i
    // starts at 3 * i.
    ASSERT_EQ(m.positions.size() * 3, attrib.vertices.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        EXPECT_FLOAT_EQ(m.positions[i].x, attrib.vertices[3 * i]);
        EXPECT_FLOAT_EQ(m.positions[i].y, attrib.vertices[3 * i + 1]);
        EXPECT_FLOAT_EQ(m.positions[i].z, attrib.vertices[3 * i + 2]);
    }
    ASSERT_EQ(m.texCoords.size() * 2, attrib.texcoords.size());
    for (std::size_t i = 0; i < m.texCoords.size(); ++i) {
        EXPECT_FLOAT_EQ(m.texCoords[i].x, attrib.texcoords[2 * i]);
        EXPECT_FLOAT_EQ(m.texCoords[i].y, attrib.texcoords[2 * i + 1]);
    }
    // Every corner has a normal in the file, so the reader computes none.
    ASSERT_EQ(m.normals.size() * 3, attrib.normals.size());
    for (std::size_t i = 0; i < m.normals.size(); ++i) {
        EXPECT_FLOAT_EQ(m.normals[i].x, attrib.normals[3 * i]);
        EXPECT_FLOAT_EQ(m.normals[i].y, attrib.normals[3 * i + 1]);
        EXPECT_FLOAT_EQ(m.normals[i].z, attrib.normals[3 * i + 2]);
    }

    // Groups and shapes both follow the g lines; compare the corner sequences.
    std::vector<std::array<int, 3>> ours, theirs;
    std::vector<int> ourSizes, theirSizes;
    std::vector<std::string> ourNames, theirNames;
    for (std::size_t g = 0; g < m.faceGroups.count(); ++g) {
        const auto& fg = group(m, g);
        ourNames.push_back(fg.groupName);
        // One c reads all three index lists, so they must be equally long.
        for (std::size_t c = 0; c < fg.vertexIndices.size(); ++c)
            ours.push_back({fg.vertexIndices[c], fg.texCoordIndices[c], fg.normalIndices[c]});
        ourSizes.insert(ourSizes.end(), fg.polygonSizes().begin(), fg.polygonSizes().end());
    }
    for (const auto& shape : shapes) {
        theirNames.push_back(shape.name);
        for (const auto& index : shape.mesh.indices)
            theirs.push_back({index.vertex_index, index.texcoord_index, index.normal_index});
        theirSizes.insert(theirSizes.end(), shape.mesh.num_face_vertices.begin(), shape.mesh.num_face_vertices.end());
    }
    EXPECT_EQ(ourNames, theirNames);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ourSizes, theirSizes);
    // Two empty sequences would also compare equal; the fixed count proves that faces were really
    // read.
    EXPECT_EQ(ours.size(), 34u);
}

}  // namespace
}  // namespace vorlan::model::test
