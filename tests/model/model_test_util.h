// Loading OBJ text the way the preview does: the bytes in a memory stream, read
// from position 0 under the name "dummy.obj".
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "convert/stream.h"
#include "model/obj_reader.h"
#include "model/base_mesh.h"
#include "model/mesh.h"

namespace vorlan::model::test {

inline std::unique_ptr<BaseMesh> loadText(std::string_view bytes) {
    auto mesh = std::make_unique<BaseMesh>();
    MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    stream.setPosition(0);
    mesh->loadMeshFromStream("dummy.obj", stream);
    return mesh;
}

// What a failed load raised: which error, its text and the reader's line.
struct LoadFailure {
    enum Kind { None, ObjError, Assertion } kind = None;
    std::string message;
    std::int64_t line = 0;
};

inline LoadFailure loadFailure(std::string_view bytes, BaseMesh& mesh) {
    MemoryStream stream;
    stream.write(bytes.data(), bytes.size());
    stream.setPosition(0);
    try {
        mesh.loadMeshFromStream("dummy.obj", stream);
    } catch (const ObjFileError& e) {
        return {LoadFailure::ObjError, e.what(), e.lineNumber()};
    } catch (const ModelAssertion& e) {
        return {LoadFailure::Assertion, e.text(), mesh.lastReadLineNumber()};
    }
    return {};
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const ObjFaceGroup& group(const MeshObject& mesh, std::size_t i) {
    return dynamic_cast<const ObjFaceGroup&>(mesh.faceGroups[i]);
}

}  // namespace vorlan::model::test
