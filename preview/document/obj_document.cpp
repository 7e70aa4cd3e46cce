#include "preview/document/obj_document.h"

#include <optional>
#include <utility>

#include "convert/error.h"
#include "convert/source_document.h"
#include "convert/text.h"
#include "convert/text_lines_stream.h"
#include "model/obj_reader.h"
#include "model/mesh.h"
#include "preview/document/sculpt_files.h"

namespace vorlan::preview {

struct ObjDocument::Owned {
    vorlan::LineList sourceLines;
    vorlan::LineList outputLines;
    ColorPlane colorPlane;
    AlphaPlane alphaPlane;
    vorlan::NumberFormat numberFormat;
    vorlan::TransformSettings transform;
};

ObjDocument::ObjDocument(SceneMesh& glFreeForm1, const PictureReaders& pictures, const Parts& parts)
    : m_mesh(glFreeForm1), m_pictures(pictures), m_parts(parts) {}

ObjDocument::ObjDocument(SceneMesh& glFreeForm1, const PictureReaders& pictures)
    : m_owned(std::make_unique<Owned>()),
      m_mesh(glFreeForm1),
      m_pictures(pictures),
      m_parts{m_owned->sourceLines, m_owned->outputLines,  m_owned->colorPlane,
              m_owned->alphaPlane,  m_owned->numberFormat, m_owned->transform} {}

ObjDocument::~ObjDocument() { m_mesh.setSource({}, nullptr); }

void ObjDocument::open(const std::string& fileName, const std::function<void()>& afterLoad) {
    load(fileName);
    if (afterLoad) afterLoad();
    showSource();
    loadTexture(PlainTexture::OpaqueWhite);
}

ImportedSculptMap ObjDocument::openSculptMap(const std::string& mapPath, const std::function<void()>& afterLoad) {
    ImportedSculptMap imported = importSculptMap(m_pictures, mapPath, {});
    loadLines(std::move(imported.lines), mapPath);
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
        m_parts.sourceLines = vorlan::LineList();
        showOutput();
    } else {
        show(m_parts.sourceLines, false);
    }
    loadTexture(plain);
}

void ObjDocument::chooseMode(int mode) {
    convert(mode);
    showOutput();
}

void ObjDocument::reload(int mode) {
    const bool converted = !m_parts.outputLines.empty();
    vorlan::LineList shownSource = m_parts.sourceLines;
    vorlan::LineList shownOutput = m_parts.outputLines;
    try {
        const std::string name = m_fileName;
        load(name);
        if (converted)
            chooseMode(mode);
        else
            showSource();
        loadTexture(PlainTexture::OpaqueWhite);
    } catch (...) {
        m_parts.sourceLines = std::move(shownSource);
        m_parts.outputLines = std::move(shownOutput);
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
    Scene scene;
    vorlan::TextLinesStream text(m_parts.outputLines.empty() ? m_parts.sourceLines : m_parts.outputLines);
    readLocated(scene.glFreeForm1, text);
    return preview::exportSculptMap(scene.glFreeForm1.meshObjects()[0], m_fileName, options, pngPath);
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
    m_materialLibrary = vorlan::loadSourceDocument(m_parts.sourceLines, fileName, &notes);
    m_readNotes = notes;
    m_fileName = fileName;
    m_sourceLineCount = m_parts.sourceLines.size();
    m_parts.outputLines.clear();
}

void ObjDocument::loadLines(vorlan::LineList lines, const std::string& fileName) {
    m_parts.sourceLines = std::move(lines);
    m_materialLibrary.clear();
    m_fileName = fileName;
    m_sourceLineCount = m_parts.sourceLines.size();
    m_parts.outputLines.clear();
}

void ObjDocument::showSource() { show(m_parts.sourceLines, true); }

void ObjDocument::showOutput() { show(m_parts.outputLines, true); }

void ObjDocument::convert(int mode) {
    vorlan::convertDocument(mode, m_parts.sourceLines, m_parts.outputLines, m_parts.numberFormat, m_parts.transform);
}

void ObjDocument::loadTexture(PlainTexture plain) {
    std::string texturePath;
    if (!m_materialLibrary.empty() && vorlan::fileExists(m_materialLibrary))
        texturePath = vorlan::findDiffuseMap(m_materialLibrary);
    if (!texturePath.empty() && vorlan::fileExists(texturePath))
        loadTextureFile(m_pictures, texturePath, m_parts.colorPlane, m_parts.alphaPlane);
    else
        resetTexture(m_parts.colorPlane, m_parts.alphaPlane, plain);
    m_texturePath = texturePath;
    applyTexture(m_parts.colorPlane, m_parts.alphaPlane, m_mesh);
}

void ObjDocument::show(vorlan::LineList& lines, bool keepLines) {
    // The reader takes the text as it is encoded, the same bytes as
    // WriteTextLines would write, without a whole copy of it; lines that are
    // not kept give their memory back as they are read.
    if (keepLines) {
        vorlan::TextLinesStream text(lines);
        read(m_mesh, text);
        // Kept lines can give the mesh again, so the drawing may take it apart.
        m_mesh.setSource("dummy.obj", [&lines] { return std::make_unique<vorlan::TextLinesStream>(lines); });
        return;
    }
    vorlan::TextLinesStream text(std::move(lines));
    lines = vorlan::LineList();
    read(m_mesh, text);
}

void ObjDocument::read(SceneMesh& mesh, vorlan::TextLinesStream& text) const {
    if (m_locateReaderErrors)
        readLocated(mesh, text);
    else
        // The name only selects the OBJ reader by its extension; no file is touched.
        mesh.loadMeshFromStream("dummy.obj", text);
}

void ObjDocument::readLocated(SceneMesh& mesh, vorlan::TextLinesStream& text) const {
    try {
        mesh.loadMeshFromStream("dummy.obj", text);
    } catch (const model::ObjFileError& e) {
        throw vorlan::locatedError(m_fileName, e.lineNumber(), e.what());
    } catch (const model::ModelAssertion& e) {
        // The model's own consistency error carries no line; the reader's stop gives it one.
        throw vorlan::locatedError(m_fileName, mesh.lastReadLineNumber(), e.what());
    }
}

}  // namespace vorlan::preview
