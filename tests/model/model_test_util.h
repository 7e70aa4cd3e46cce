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
#include "model/GLFileObj.h"
#include "model/base_mesh.h"
#include "model/mesh.h"

namespace vorlan::model::test {

inline std::unique_ptr<TGLBaseMesh> loadText(std::string_view bytes) {
    auto mesh = std::make_unique<TGLBaseMesh>();
    TMemoryStream stream;
    stream.Write(bytes.data(), bytes.size());
    stream.SetPosition(0);
    mesh->LoadMeshFromStream("dummy.obj", stream);
    return mesh;
}

// What a failed load raised: which error, its text and the reader's line.
struct LoadFailure {
    enum Kind { None, ObjError, Assertion } kind = None;
    std::string message;
    std::int64_t line = 0;
};

inline LoadFailure loadFailure(std::string_view bytes, TGLBaseMesh& mesh) {
    TMemoryStream stream;
    stream.Write(bytes.data(), bytes.size());
    stream.SetPosition(0);
    try {
        mesh.LoadMeshFromStream("dummy.obj", stream);
    } catch (const EGLOBJFileError& e) {
        return {LoadFailure::ObjError, e.what(), e.LineNumber()};
    } catch (const EAssertionFailed& e) {
        return {LoadFailure::Assertion, e.Text(), mesh.LastReadLineNumber()};
    }
    return {};
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const TOBJFGVertexNormalTexIndexList& group(const TMeshObject& mesh, std::size_t i) {
    return dynamic_cast<const TOBJFGVertexNormalTexIndexList&>(mesh.FaceGroups[i]);
}

}  // namespace vorlan::model::test
