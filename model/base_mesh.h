// The mesh owner: what the preview's mesh component is to the model. It holds
// the mesh object list and loads it through the format registry; drawing lives
// in the preview (see draw.h for the data it draws).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "convert/stream.h"
#include "model/mesh.h"

namespace vorlan::model {

class BaseMesh {
public:
    BaseMesh();
    virtual ~BaseMesh();

    // The lists, read again from the source first when a drawing took them
    // (meshObjectsToConsume); reader errors of that read pass on.
    // Every index list is held in full here (ObjFaceGroup::holdRepeatsCompactly).
    MeshObjectList& meshObjects() {
        restore();
        fillInLists();
        return *m_meshObjects;
    }
    const MeshObjectList& meshObjects() const {
        restore();
        fillInLists();
        return *m_meshObjects;
    }

    // Empties the mesh object list, forgets the source, picks the reader by
    // the lower-cased extension of `fileName` (UnknownModelFormat when none is
    // registered) and reads `stream` from its position to its end. Reader
    // errors reach the caller; the partly built mesh object stays in the list.
    // Only after a successful read is a structure change announced. An empty
    // name does nothing.
    void loadMeshFromStream(const std::string& fileName, vorlan::Stream& stream);

    // Where the lists just read came from: `fileName` picks the reader as in
    // loadMeshFromStream, `open` gives the same bytes again. The loader sets it
    // after a read that succeeded, and only while those bytes stay (the
    // document's text); a null `open` forgets it.
    using StreamSource = std::function<std::unique_ptr<vorlan::Stream>()>;
    void setSource(const std::string& fileName, StreamSource open);

    // The lists for a drawing that keeps its own copy (the renderer's GPU
    // buffers) and may take them apart as it reads them, so that the mesh and
    // its drawing never take the memory of both: null unless a source is set.
    // The reader's groups may hold their normal and texture-coordinate lists
    // compactly here, as a drawing reads them.
    // Whatever the drawing leaves, the lists count as taken, and the next
    // meshObjects() reads them again from the source, with no structure change.
    MeshObjectList* meshObjectsToConsume() const;
    // Whether a drawing took the lists and nobody has asked for them since.
    bool meshObjectsTaken() const { return m_consumed; }

    // Counts the structure changes announced so far; a renderer rebuilds its
    // cached drawing when this differs from the value it drew last.
    std::uint64_t structureRevision() const { return m_structureRevision; }

    // The line at which the last read ended, also when it failed (0 before any
    // read); lets a caller place an error that carries no line of its own.
    std::int64_t lastReadLineNumber() const { return m_lastReadLineNumber; }

protected:
    virtual void structureChanged() { ++m_structureRevision; }

private:
    void readInto(const std::string& fileName, vorlan::Stream& stream);
    void restore() const;
    void fillInLists() const;

    std::unique_ptr<MeshObjectList> m_meshObjects;
    std::string m_sourceName;
    StreamSource m_source;
    // The lists were handed to a drawing; the source gives them back.
    mutable bool m_consumed = false;
    // A read may have left groups holding lists compactly.
    mutable bool m_compactLists = false;
    std::uint64_t m_structureRevision = 0;
    std::int64_t m_lastReadLineNumber = 0;
};

}  // namespace vorlan::model
