#include "model/base_mesh.h"

#include "convert/path_rules.h"
#include "convert/text_rules.h"
#include "model/vector_file.h"

namespace vorlan::model {

TGLBaseMesh::TGLBaseMesh() : m_meshObjects(std::make_unique<TMeshObjectList>()) {}

TGLBaseMesh::~TGLBaseMesh() = default;

void TGLBaseMesh::LoadMeshFromStream(const std::string& fileName, vorlan::TStream& stream) {
    if (fileName.empty()) return;
    SetSource({}, nullptr);
    readInto(fileName, stream);
    // Scaling (1, 1, 1) and no centring: the positions stay as read.
    StructureChanged();
}

void TGLBaseMesh::SetSource(const std::string& fileName, StreamSource open) {
    // Lists that were taken cannot come back without their source.
    if (!open) m_consumed = false;
    m_sourceName = open ? fileName : std::string();
    m_source = std::move(open);
}

TMeshObjectList* TGLBaseMesh::MeshObjectsToConsume() const {
    if (!m_source) return nullptr;
    restore();
    m_consumed = true;
    return m_meshObjects.get();
}

void TGLBaseMesh::restore() const {
    if (!m_consumed) return;
    // The reader asks for the lists it fills.
    m_consumed = false;
    const std::unique_ptr<vorlan::TStream> stream = m_source();
    auto& self = const_cast<TGLBaseMesh&>(*this);
    try {
        self.readInto(m_sourceName, *stream);
    } catch (...) {
        // Read once before; should it fail now, the next look tries again.
        m_meshObjects->Clear();
        m_consumed = true;
        throw;
    }
}

void TGLBaseMesh::readInto(const std::string& fileName, vorlan::TStream& stream) {
    m_meshObjects->Clear();
    const std::string extension = LowerCase(ExtractFileExt(fileName));
    const TVectorFileClass readerClass = vectorFileFormats().FindExt(extension);
    if (!readerClass) throw EInvalidVectorFile("No reader is registered for the file extension \"" + extension + "\".");
    const std::unique_ptr<TVectorFile> reader = readerClass(*this);
    try {
        reader->LoadFromStream(stream);
    } catch (...) {
        m_lastReadLineNumber = reader->LineNumber();
        throw;
    }
    m_lastReadLineNumber = reader->LineNumber();
}

}  // namespace vorlan::model
