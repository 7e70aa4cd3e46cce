/*
 * Carries a model from a file, a sculpt map or ready lines to the preview's mesh and texture.
 * Loading fills the source lines and resets the output and mode; convert fills the output lines
 * from the source; show streams one of the two lists into the mesh, and loadTexture follows.
 * Loading must come first, because the later steps use the lines, file name and material library
 * it sets. Non-empty output lines mark the document as converted, which reload and the exports go
 * by.
 */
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

ObjDocument::ObjDocument(const PictureReaders& pictures) : m_pictures(pictures) {
    resetTexture(m_colorPlane, m_alphaPlane, PlainTexture::OpaqueWhite);
}

ObjDocument::~ObjDocument() = default;

// `afterLoad` runs only when the load succeeded, and sees the new lines while the mesh still holds
// the previous model.
void ObjDocument::open(const std::string& fileName, const std::function<void()>& afterLoad) {
    load(fileName);
    if (afterLoad) afterLoad();
    showSource();
    loadTexture(PlainTexture::OpaqueWhite);
}

ImportedSculptMap ObjDocument::openSculptMap(const std::string& mapPath, const SculptImportOptions& options,
                                             const std::function<void()>& afterLoad) {
    // The import runs before any member changes, so a map that fails to import leaves the document
    // as it was. The lines are then moved into the document, so the returned result no longer
    // carries them.
    ImportedSculptMap imported = importSculptMap(m_pictures, mapPath, options);
    loadLines(std::move(imported.lines), mapPath);
    if (afterLoad) afterLoad();
    showSource();
    loadTexture(PlainTexture::Transparent);
    return imported;
}

// Opens for display only: the source lines are released, before the mesh is read when a mode is
// given and as they are read otherwise. The document cannot be converted again without another
// load.
void ObjDocument::openToShow(const std::string& fileName, std::optional<int> mode, PlainTexture plain) {
    load(fileName);
    if (mode) {
        convert(*mode);
        m_sourceLines = vorlan::LineList();
        show(m_outputLines, true, ReaderErrors::Located);
    } else {
        show(m_sourceLines, false, ReaderErrors::Located);
    }
    loadTexture(plain);
}

void ObjDocument::chooseMode(int mode) {
    convert(mode);
    showOutput();
}

void ObjDocument::reload() {
    // Mode and converted state must be taken before load, which sets the mode to 0 and empties the
    // output lines.
    const int mode = m_mode;
    const bool converted = !m_outputLines.empty();
    vorlan::LineList shownSource = m_sourceLines;
    vorlan::LineList shownOutput = m_outputLines;
    try {
        const std::string name = m_fileName;
        load(name);
        if (converted)
            chooseMode(mode);
        else
            showSource();
        loadTexture(PlainTexture::OpaqueWhite);
    } catch (...) {
        m_sourceLines = std::move(shownSource);
        m_outputLines = std::move(shownOutput);
        m_mode = mode;
        try {
            // The last good text read again.
            if (converted)
                showOutput();
            else
                showSource();
        } catch (...) {
            // It was read before; should it fail now, the reload's own error says more.
        }
        // The inner handler has ended by now, so this passes on the reload's error, not one from
        // the redraw.
        throw;
    }
}

sculpt::ExportResult ObjDocument::exportSculptMap(const sculpt::ExportOptions& options,
                                                  const std::string& pngPath) const {
    // A scene of its own: the window's preview keeps what it shows.
    Scene scene;
    readShown(scene.mesh);
    return preview::exportSculptMap(scene.mesh.meshObjects()[0], m_fileName, options, pngPath);
}

sculpt::Grid ObjDocument::sculptGrid() const {
    Scene scene;
    readShown(scene.mesh);
    return sculpt::gridFromMesh(scene.mesh.meshObjects()[0], m_fileName);
}

// Loads and converts without showing, so the document's own mesh and texture are not touched.
sculpt::ExportResult ObjDocument::exportSculptMapOfFile(const std::string& fileName, std::optional<int> mode,
                                                        const sculpt::ExportOptions& options,
                                                        const std::string& pngPath) {
    load(fileName);
    if (mode) convert(*mode);
    return exportSculptMap(options, pngPath);
}

// Returns the name actually written, whose extension may differ from the one passed in.
std::string ObjDocument::saveOutput(const std::string& fileName) const {
    const std::string name = vorlan::changeFileExt(fileName, ".obj");
    vorlan::writeTextLines(m_outputLines, name);
    return name;
}

void ObjDocument::load(const std::string& fileName) {
    vorlan::TextReadNotes notes;
    // If this throws, the notes, name, output lines and mode below keep their old values; the
    // local `notes` serves the same end.
    m_materialLibrary = vorlan::loadSourceDocument(m_sourceLines, fileName, &notes);
    m_readNotes = notes;
    m_fileName = fileName;
    // Counted here because openToShow later gives the lines away.
    m_sourceLineCount = m_sourceLines.size();
    m_outputLines.clear();
    m_mode = 0;
}

void ObjDocument::loadLines(vorlan::LineList lines, const std::string& fileName) {
    m_sourceLines = std::move(lines);
    m_materialLibrary.clear();
    m_fileName = fileName;
    m_sourceLineCount = m_sourceLines.size();
    m_outputLines.clear();
    m_mode = 0;
}

void ObjDocument::showSource() { show(m_sourceLines, true, ReaderErrors::AsWorded); }

void ObjDocument::showOutput() { show(m_outputLines, true, ReaderErrors::AsWorded); }

void ObjDocument::convert(int mode) {
    vorlan::convertDocument(mode, m_sourceLines, m_outputLines, m_numberFormat, m_transform);
    // Recorded only after the conversion returned, so a failed one keeps the previous mode.
    m_mode = mode;
}

void ObjDocument::loadTexture(PlainTexture plain) {
    std::string texturePath;
    if (!m_materialLibrary.empty() && vorlan::fileExists(m_materialLibrary))
        texturePath = vorlan::findDiffuseMap(m_materialLibrary);
    if (!texturePath.empty() && vorlan::fileExists(texturePath))
        loadTextureFile(m_pictures, texturePath, m_colorPlane, m_alphaPlane);
    else
        resetTexture(m_colorPlane, m_alphaPlane, plain);
    // Reached only when the picture decoded; a failure leaves the path and the mesh's image as
    // they were.
    m_texturePath = texturePath;
    applyTexture(m_colorPlane, m_alphaPlane, m_scene.mesh);
}

// With `keepLines`, the callback given to the mesh refers to `lines` itself, not to a copy. It
// must therefore be one of the document's own lists, and a later re-read takes whatever that list
// holds then.
void ObjDocument::show(vorlan::LineList& lines, bool keepLines, ReaderErrors errors) {
    // The reader takes the text as it is encoded, the same bytes as
    // writeTextLines would write, without a whole copy of it; lines that are
    // not kept give their memory back as they are read.
    if (keepLines) {
        vorlan::TextLinesStream text(lines);
        read(m_scene.mesh, text, errors);
        // Kept lines can give the mesh again, so the drawing may take it apart.
        m_scene.mesh.setSource("dummy.obj", [&lines] { return std::make_unique<vorlan::TextLinesStream>(lines); });
        return;
    }
    vorlan::TextLinesStream text(std::move(lines));
    // A moved-from list has no guaranteed content; assigning a new one makes it certainly empty,
    // even if the read below throws.
    lines = vorlan::LineList();
    read(m_scene.mesh, text, errors);
}

// Converted lines take precedence over the source. After an openToShow without a mode both lists
// are empty, so there is no text left to read.
void ObjDocument::readShown(SceneMesh& mesh) const {
    vorlan::TextLinesStream text(m_outputLines.empty() ? m_sourceLines : m_outputLines);
    read(mesh, text, ReaderErrors::Located);
}

void ObjDocument::read(SceneMesh& mesh, vorlan::TextLinesStream& text, ReaderErrors errors) const {
    // The name only selects the OBJ reader by its extension; no file is touched.
    if (errors == ReaderErrors::AsWorded) {
        mesh.loadMeshFromStream("dummy.obj", text);
        return;
    }
    // Only these two error types gain a file name and line; anything else passes through
    // unchanged.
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
