// The mesh owner: what the preview's mesh component is to the model. It holds
// the mesh object list and loads it through the format registry; drawing lives
// in the preview (see draw.h for the data it draws).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/stream.h"
#include "model/mesh.h"

namespace vorlan::model {

class TGLBaseMesh {
public:
    TGLBaseMesh();
    virtual ~TGLBaseMesh();

    TMeshObjectList& MeshObjects() { return *m_meshObjects; }
    const TMeshObjectList& MeshObjects() const { return *m_meshObjects; }

    // Empties the mesh object list, picks the reader by the lower-cased
    // extension of `fileName` (EInvalidVectorFile when none is registered) and
    // reads `stream` from its position to its end. Reader errors reach the
    // caller; the partly built mesh object stays in the list. Only after a
    // successful read is a structure change announced. An empty name does nothing.
    void LoadMeshFromStream(const std::string& fileName, vorlan::TStream& stream);

    // Counts the structure changes announced so far; a renderer rebuilds its
    // cached drawing when this differs from the value it drew last.
    std::uint64_t StructureRevision() const { return m_structureRevision; }

    // The line at which the last read ended, also when it failed (0 before any
    // read); lets a caller place an error that carries no line of its own.
    std::int64_t LastReadLineNumber() const { return m_lastReadLineNumber; }

protected:
    virtual void StructureChanged() { ++m_structureRevision; }

private:
    std::unique_ptr<TMeshObjectList> m_meshObjects;
    std::uint64_t m_structureRevision = 0;
    std::int64_t m_lastReadLineNumber = 0;
};

}  // namespace vorlan::model
