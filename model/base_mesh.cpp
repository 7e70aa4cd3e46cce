#include "model/base_mesh.h"

#include "convert/path_rules.h"
#include "convert/text_rules.h"
#include "model/vector_file.h"

namespace vorlan::model {

TGLBaseMesh::TGLBaseMesh() : m_meshObjects(std::make_unique<TMeshObjectList>()) {}

TGLBaseMesh::~TGLBaseMesh() = default;

void TGLBaseMesh::LoadMeshFromStream(const std::string& fileName, vorlan::TStream& stream) {
    if (fileName.empty()) return;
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
    // Scaling (1, 1, 1) and no centring: the positions stay as read.
    StructureChanged();
}

}  // namespace vorlan::model
