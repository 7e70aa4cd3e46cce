// Random bytes as OBJ text through loadMeshFromStream, then the drawing rules
// and the three drawings built from them.
// Only the reader's own errors may leave the read; the drawing of a mesh built
// by the reader, complete or not, raises nothing. Everything the mesh holds is
// bounded by the input's size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/error.h"
#include "convert/stream.h"
#include "model/obj_reader.h"
#include "model/base_mesh.h"
#include "model/draw.h"
#include "model/mesh.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan::model;
    BaseMesh mesh;
    vorlan::MemoryStream stream;
    stream.write(data, size);
    stream.setPosition(0);
    bool complete = true;
    try {
        mesh.loadMeshFromStream("dummy.obj", stream);
    } catch (const ObjFileError& e) {
        complete = false;
        check(e.lineNumber() >= 1);
    } catch (const ModelAssertion& e) {
        // The one consistency error the reader can reach: f in a strip group.
        complete = false;
        check(e.text() == vorlan::polygonCompleteText());
    }
    check(mesh.meshObjects().count() == 1);
    const MeshObject& m = mesh.meshObjects()[0];

    // Every element, group and corner needs at least one byte of text of its own.
    std::size_t corners = 0;
    for (std::size_t g = 0; g < m.faceGroups.count(); ++g) {
        const auto& group = dynamic_cast<const ObjFaceGroup&>(m.faceGroups[g]);
        corners += group.vertexIndices.size();
        check(group.normalIndices.size() == group.vertexIndices.size());
        check(group.texCoordIndices.size() == group.vertexIndices.size());
    }
    check(m.positions.size() + m.texCoords.size() + m.faceGroups.count() <= size + 1);
    check(corners <= size);
    check(m.normals.size() <= size + corners);
    if (complete) {
        for (std::size_t g = 0; g < m.faceGroups.count(); ++g) {
            const auto& group = dynamic_cast<const ObjFaceGroup&>(m.faceGroups[g]);
            if (group.mode() != ObjFaceGroupMode::Polygons) continue;
            std::size_t drawn = 0;
            for (const std::int32_t n : group.polygonSizes()) drawn += static_cast<std::size_t>(n);
            // Every completed polygon corner has a normal index (a given one may
            // still lie outside the list; the drawing checks that).
            for (std::size_t c = 0; c < drawn; ++c) check(group.normalIndices[c] >= 0);
        }
    }

    const DrawGeometry geometry = buildDrawGeometry(mesh.meshObjects());
    check(geometry.vertices.size() <= corners);
    check(geometry.indices.size() <= 3 * corners);
    for (const std::uint32_t index : geometry.indices) check(index < geometry.vertices.size());

    // The merged drawing draws the same corners bit for bit, no vertex twice.
    const DrawGeometry merged = buildMergedDrawGeometry(mesh.meshObjects());
    check(merged.indices.size() == geometry.indices.size());
    check(merged.vertices.size() <= geometry.vertices.size());
    for (std::size_t k = 0; k < merged.indices.size(); ++k) {
        check(merged.indices[k] < merged.vertices.size());
        check(std::memcmp(&merged.vertices[merged.indices[k]], &geometry.vertices[geometry.indices[k]],
                          sizeof(DrawVertex)) == 0);
    }
    std::vector<std::string> stored;
    for (const DrawVertex& v : merged.vertices) stored.emplace_back(reinterpret_cast<const char*>(&v), sizeof v);
    std::sort(stored.begin(), stored.end());
    check(std::adjacent_find(stored.begin(), stored.end()) == stored.end());

    // The drawing by position (the renderer's) draws the same corners bit for
    // bit, also when it takes the mesh apart as it reads it, which leaves none.
    struct Collected final : DrawingSink {
        void triangles(const std::uint32_t* indices, std::size_t count) override {
            drawing.indices.insert(drawing.indices.end(), indices, indices + count);
        }
        void positions(const Vector3f* values, std::size_t count, const LetGo&) override {
            drawing.vertices.assign(count, DrawVertex{});
            for (std::size_t k = 0; k < count; ++k) std::memcpy(drawing.vertices[k].position, &values[k], sizeof values[k]);
        }
        void normals(const Vector3f* values, std::size_t count, const LetGo&) override {
            check(count == drawing.vertices.size());
            for (std::size_t k = 0; k < count; ++k) std::memcpy(drawing.vertices[k].normal, &values[k], sizeof values[k]);
        }
        void texCoords(const TexPoint* values, std::size_t count, const LetGo&) override {
            check(count == drawing.vertices.size());
            for (std::size_t k = 0; k < count; ++k) std::memcpy(drawing.vertices[k].texCoord, &values[k], sizeof values[k]);
        }
        DrawGeometry drawing;
    };
    for (const bool consume : {false, true}) {
        Collected built;
        if (consume)
            consumeIntoDrawing(mesh.meshObjects(), built);
        else
            buildDrawing(mesh.meshObjects(), built);
        check(built.drawing.indices.size() == geometry.indices.size());
        for (std::size_t k = 0; k < geometry.indices.size(); ++k) {
            check(built.drawing.indices[k] < built.drawing.vertices.size());
            check(std::memcmp(&built.drawing.vertices[built.drawing.indices[k]], &geometry.vertices[geometry.indices[k]],
                              sizeof(DrawVertex)) == 0);
        }
    }
    check(mesh.meshObjects().count() == 0);
    return 0;
}
