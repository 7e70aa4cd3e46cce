// A grid model's OBJ text read into its grid, for the tests and the fuzzer:
// the programs read a document through ObjDocument, this reads lines in memory
// with the OBJ reader alone. The reader's errors pass unchanged.
#pragma once

#include <string>

#include "convert/error.h"
#include "convert/line_list.h"
#include "convert/stream.h"
#include "convert/text.h"
#include "model/base_mesh.h"
#include "sculpt/map_export.h"

namespace vorlan::test {

inline sculpt::Grid gridFromObjLines(const LineList& lines, const std::string& modelName) {
    MemoryStream stream;
    writeTextLines(lines, stream);
    stream.setPosition(0);
    model::BaseMesh mesh;
    mesh.loadMeshFromStream("dummy.obj", stream);
    if (mesh.meshObjects().count() == 0) throw sculptExportError(modelName, "the model has no faces");
    return sculpt::gridFromMesh(mesh.meshObjects()[0], modelName);
}

}  // namespace vorlan::test
