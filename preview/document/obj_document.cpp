#include "preview/document/obj_document.h"

#include <optional>
#include <utility>

#include "convert/error.h"
#include "convert/source_document.h"
#include "convert/text.h"
#include "convert/text_lines_stream.h"
#include "model/GLFileObj.h"
#include "model/mesh.h"
#include "preview/document/sculpt_files.h"

namespace vorlan::preview {

struct ObjDocument::Owned {
    vorlan::LineList SourceLines;
    vorlan::LineList OutputLines;
    TColorPlane ColorPlane;
    TAlphaPlane AlphaPlane;
    vorlan::NumberFormat NumberFormat;
    vorlan::TransformSettings Transform;
};

ObjDocument::ObjDocument(TGLFreeForm& GLFreeForm1, const PictureReaders& pictures, const Parts& parts)
    : m_mesh(GLFreeForm1), m_pictures(pictures), m_parts(parts) {}

ObjDocument::ObjDocument(TGLFreeForm& GLFreeForm1, const PictureReaders& pictures)
    : m_owned(std::make_unique<Owned>()),
      m_mesh(GLFreeForm1),
      m_pictures(pictures),
      m_parts{m_owned->SourceLines, m_owned->OutputLines,  m_owned->ColorPlane,
              m_owned->AlphaPlane,  m_owned->NumberFormat, m_owned->Transform} {}

ObjDocument::~ObjDocument() { m_mesh.SetSource({}, nullptr); }

void ObjDocument::open(const std::string& fileName, const std::function<void()>& afterLoad) {
    load(fileName);
    if (afterLoad) afterLoad();
    showSource();
    loadTexture(PlainTexture::OpaqueWhite);
}

ImportedSculptMap ObjDocument::openSculptMap(const std::string& mapPath, const std::function<void()>& afterLoad) {
    ImportedSculptMap imported = importSculptMap(m_pictures, mapPath, {});
    loadLines(std::move(imported.Lines), mapPath);
    if (afterLoad) afterLoad();
    showSource();
    loadTexture(PlainTexture::Transparent);
    return imported;
}

void ObjDocument::openToShow(const std::string& fileName, std::optional<int> mode, PlainTexture plain) {
    m_locateReaderErrors = true;
    load(fileName);
    if (mode) {
        convert(*mode);
        m_parts.SourceLines = vorlan::LineList();
        showOutput();
    } else {
        show(m_parts.SourceLines, false);
    }
    loadTexture(plain);
}

void ObjDocument::chooseMode(int mode) {
    convert(mode);
    showOutput();
}

void ObjDocument::reload(int mode) {
    const bool converted = !m_parts.OutputLines.empty();
    vorlan::LineList shownSource = m_parts.SourceLines;
    vorlan::LineList shownOutput = m_parts.OutputLines;
    try {
        const std::string name = m_fileName;
        load(name);
        if (converted)
            chooseMode(mode);
        else
            showSource();
        loadTexture(PlainTexture::OpaqueWhite);
    } catch (...) {
        m_parts.SourceLines = std::move(shownSource);
        m_parts.OutputLines = std::move(shownOutput);
        try {
            // The last good text read again.
            if (converted)
                showOutput();
            else
                showSource();
        } catch (...) {
            // It was read before; should it fail now, the reload's own error says more.
        }
        throw;
    }
}

sculpt::ExportResult ObjDocument::exportSculptMap(const sculpt::ExportOptions& options,
                                                  const std::string& pngPath) const {
    // A scene of its own: the window's preview keeps what it shows.
    TGLScene scene;
    vorlan::TextLinesStream text(m_parts.OutputLines.empty() ? m_parts.SourceLines : m_parts.OutputLines);
    readLocated(scene.GLFreeForm1, text);
    return preview::exportSculptMap(scene.GLFreeForm1.MeshObjects()[0], m_fileName, options, pngPath);
}

sculpt::ExportResult ObjDocument::exportSculptMapOfFile(const std::string& fileName, std::optional<int> mode,
                                                        const sculpt::ExportOptions& options,
                                                        const std::string& pngPath) {
    load(fileName);
    if (mode) convert(*mode);
    return exportSculptMap(options, pngPath);
}

void ObjDocument::load(const std::string& fileName) {
    vorlan::TextReadNotes notes;
    m_materialLibrary = vorlan::LoadSourceDocument(m_parts.SourceLines, fileName, &notes);
    m_readNotes = notes;
    m_fileName = fileName;
    m_sourceLineCount = m_parts.SourceLines.size();
    m_parts.OutputLines.clear();
}

void ObjDocument::loadLines(vorlan::LineList lines, const std::string& fileName) {
    m_parts.SourceLines = std::move(lines);
    m_materialLibrary.clear();
    m_fileName = fileName;
    m_sourceLineCount = m_parts.SourceLines.size();
    m_parts.OutputLines.clear();
}

void ObjDocument::showSource() { show(m_parts.SourceLines, true); }

void ObjDocument::showOutput() { show(m_parts.OutputLines, true); }

void ObjDocument::convert(int mode) {
    vorlan::ConvertDocument(mode, m_parts.SourceLines, m_parts.OutputLines, m_parts.NumberFormat, m_parts.Transform);
}

void ObjDocument::loadTexture(PlainTexture plain) {
    std::string texturePath;
    if (!m_materialLibrary.empty() && vorlan::FileExists(m_materialLibrary))
        texturePath = vorlan::FindDiffuseMap(m_materialLibrary);
    if (!texturePath.empty() && vorlan::FileExists(texturePath))
        LoadTextureFile(m_pictures, texturePath, m_parts.ColorPlane, m_parts.AlphaPlane);
    else
        ResetTexture(m_parts.ColorPlane, m_parts.AlphaPlane, plain);
    m_texturePath = texturePath;
    ApplyTexture(m_parts.ColorPlane, m_parts.AlphaPlane, m_mesh);
}

void ObjDocument::show(vorlan::LineList& lines, bool keepLines) {
    // The reader takes the text as it is encoded, the same bytes as
    // WriteTextLines would write, without a whole copy of it; lines that are
    // not kept give their memory back as they are read.
    if (keepLines) {
        vorlan::TextLinesStream text(lines);
        read(m_mesh, text);
        // Kept lines can give the mesh again, so the drawing may take it apart.
        m_mesh.SetSource("dummy.obj", [&lines] { return std::make_unique<vorlan::TextLinesStream>(lines); });
        return;
    }
    vorlan::TextLinesStream text(std::move(lines));
    lines = vorlan::LineList();
    read(m_mesh, text);
}

void ObjDocument::read(TGLFreeForm& mesh, vorlan::TextLinesStream& text) const {
    if (m_locateReaderErrors)
        readLocated(mesh, text);
    else
        // The name only selects the OBJ reader by its extension; no file is touched.
        mesh.LoadMeshFromStream("dummy.obj", text);
}

void ObjDocument::readLocated(TGLFreeForm& mesh, vorlan::TextLinesStream& text) const {
    try {
        mesh.LoadMeshFromStream("dummy.obj", text);
    } catch (const model::EGLOBJFileError& e) {
        throw vorlan::Error(m_fileName + ":" + std::to_string(e.LineNumber()) + ": " + e.what());
    } catch (const model::EAssertionFailed& e) {
        // The model's own consistency error carries no line; the reader's stop gives it one.
        throw vorlan::Error(m_fileName + ":" + std::to_string(mesh.LastReadLineNumber()) + ": " + e.what());
    }
}

}  // namespace vorlan::preview
