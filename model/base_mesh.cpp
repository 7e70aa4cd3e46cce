#include "model/base_mesh.h"

#include "model/vector_file.h"

namespace vorlan::model {

namespace {

// The text after the last dot of the name's last path element, in ASCII lower case.
std::string lowerExtension(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

}  // namespace

TGLBaseMesh::TGLBaseMesh() : m_meshObjects(std::make_unique<TMeshObjectList>()) {}

TGLBaseMesh::~TGLBaseMesh() = default;

void TGLBaseMesh::LoadMeshFromStream(const std::string& fileName, vorlan::TStream& stream) {
    if (fileName.empty()) return;
    m_meshObjects->Clear();
    const std::string extension = lowerExtension(fileName);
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
