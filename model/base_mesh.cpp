/*
 * Loads a mesh with the reader registered for the file's extension, and can hand its lists out to
 * be taken apart when a source is stored to read them from again. m_consumed marks lists handed
 * out, which restore reads back; m_compactLists marks lists fresh from a reader, whose normal and
 * texture index lists fillInLists expands once.
 */
#include "model/base_mesh.h"

#include "convert/error.h"
#include "convert/path_rules.h"
#include "convert/text_rules.h"
#include "model/vector_file.h"

namespace vorlan::model {

BaseMesh::BaseMesh() : m_meshObjects(std::make_unique<MeshObjectList>()) {}

BaseMesh::~BaseMesh() = default;

void BaseMesh::loadMeshFromStream(const std::string& fileName, vorlan::Stream& stream) {
    if (fileName.empty()) return;
    // Forgets the old source and clears m_consumed, so a later restore can't replace the mesh read
    // here with the earlier one.
    setSource({}, nullptr);
    readInto(fileName, stream);
    // Scaling (1, 1, 1) and no centring: the positions stay as read.
    structureChanged();
}

void BaseMesh::setSource(const std::string& fileName, StreamSource open) {
    // Lists that were taken cannot come back without their source.
    if (!open) m_consumed = false;
    m_sourceName = open ? fileName : std::string();
    m_source = std::move(open);
}

MeshObjectList* BaseMesh::meshObjectsToConsume() const {
    // Without a source the lists could not be read again, so none are handed out.
    if (!m_source) return nullptr;
    restore();
    // Set after restore, which brings back lists taken earlier and clears the flag.
    m_consumed = true;
    return m_meshObjects.get();
}

void BaseMesh::restore() const {
    if (!m_consumed) return;
    // The reader asks for the lists it fills.
    m_consumed = false;
    const std::unique_ptr<vorlan::Stream> stream = m_source();
    auto& self = const_cast<BaseMesh&>(*this);
    try {
        self.readInto(m_sourceName, *stream);
    } catch (...) {
        // Read once before; should it fail now, the next look tries again.
        m_meshObjects->clear();
        m_consumed = true;
        throw;
    }
}

void BaseMesh::fillInLists() const {
    if (!m_compactLists) return;
    m_compactLists = false;
    for (std::size_t m = 0; m < m_meshObjects->count(); ++m) {
        FaceGroupList& groups = (*m_meshObjects)[m].faceGroups;
        for (std::size_t g = 0; g < groups.count(); ++g) {
            if (auto* group = dynamic_cast<ObjFaceGroup*>(&groups[g])) {
                group->expandNormalIndices();
                group->expandTexCoordIndices();
            }
        }
    }
}

void BaseMesh::readInto(const std::string& fileName, vorlan::Stream& stream) {
    m_meshObjects->clear();
    const std::string extension = lowerCase(extractFileExt(fileName));
    const ModelReaderMaker readerClass = vectorFileFormats().findExt(extension);
    // The old lists are already cleared here, so an unknown extension leaves the mesh empty.
    if (!readerClass) throw UnknownModelFormat(unknownModelFormatText(extension));
    const std::unique_ptr<ModelReader> reader = readerClass(*this);
    try {
        reader->loadFromStream(stream);
    } catch (...) {
        m_lastReadLineNumber = reader->lineNumber();
        // Set on failure too, because groups read before the error stay in the mesh and may still
        // need expanding.
        m_compactLists = true;
        throw;
    }
    m_lastReadLineNumber = reader->lineNumber();
    m_compactLists = true;
}

}  // namespace vorlan::model
