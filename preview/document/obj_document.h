// The road of one OBJ file from disk to the preview, in one place: the window's
// open and mode choice, vorlan-cli's info, render, thumbnail and sculpt
// commands, and the tests all go through ObjDocument, so the command line
// loads a file exactly as the window does. Callers take one of the whole opens
// below; the steps they are made of are the document's own:
//
//   load        file -> sourceLines (normalised) + material library; outputLines emptied
//   loadLines   lines the program made -> sourceLines, no material library; outputLines emptied
//   showSource  sourceLines -> their text (writeTextLines's bytes) -> mesh (the OBJ reader)
//   loadTexture material library -> diffuse map -> planes -> mesh's texture image
//               (without a picture: the plain texture the open asks for)
//   convert     sourceLines -> outputLines under a mode
//   showOutput  outputLines -> their text -> mesh
//
// The reader takes the text as it is encoded (TextLinesStream), without a
// whole copy of it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "convert/conversion.h"
#include "convert/line_list.h"
#include "convert/number.h"
#include "convert/text_file.h"
#include "convert/text_lines_stream.h"
#include "preview/document/picture_readers.h"
#include "preview/document/scene.h"
#include "preview/document/sculpt_files.h"
#include "preview/document/texture_pipeline.h"

namespace vorlan::preview {

class ObjDocument {
public:
    // An empty document wearing the opaque white plain texture. `pictures` reads
    // the textures and sculpt maps; it must outlive the document.
    explicit ObjDocument(const PictureReaders& pictures);
    ~ObjDocument();
    ObjDocument(const ObjDocument&) = delete;
    ObjDocument& operator=(const ObjDocument&) = delete;

    // What the preview draws: the mesh the opens fill, with its texture, the
    // camera and the light.
    Scene& scene() { return m_scene; }
    const Scene& scene() const { return m_scene; }

    // The window's open: load, then `afterLoad` (the window puts its mode
    // selector back to the first mode there), then showSource and loadTexture
    // (a model without a picture opaque white, as the window always showed it).
    // An error of load leaves everything as it was; a later error leaves the
    // new source document in place. The reader's errors pass on as the reader
    // words them.
    void open(const std::string& fileName, const std::function<void()>& afterLoad = {});
    // The window's open of a sculpt map: the map read into its grid's OBJ text
    // (importSculptMap with `options`), which becomes the source document as if
    // a file `mapPath` of that text had been opened, then `afterLoad`,
    // showSource and loadTexture (no material library: the transparent plain
    // texture, so the lit white material shows the map's shape). A map that
    // cannot be read leaves everything as it was.
    ImportedSculptMap openSculptMap(const std::string& mapPath, const SculptImportOptions& options,
                                    const std::function<void()>& afterLoad = {});
    ImportedSculptMap openSculptMap(const std::string& mapPath, const std::function<void()>& afterLoad = {}) {
        return openSculptMap(mapPath, {}, afterLoad);
    }
    // The open of a command that looks at the model once (vorlan-cli's info,
    // render and thumbnail): load, convert under `mode` when given, the reader
    // on the text shown, the texture steps with `plain` for a model without a
    // picture. Nothing is kept that such a command does not need: the source
    // lines go once the reader or the conversion has them. The reader's errors
    // come as vorlan::Error "FILE:LINE: MESSAGE".
    void openToShow(const std::string& fileName, std::optional<int> mode, PlainTexture plain);

    // The window's mode choice: convert, then showOutput.
    void chooseMode(int mode);
    // The mode last chosen; 0 ("None") after every open.
    int mode() const { return m_mode; }
    // The live reload: the (OBJ) open's steps again for the same file, a converted
    // document converted again under the chosen mode and shown in place of the
    // source (so the model is read once). A failure brings back the documents
    // shown before, redrawn (the texture stays as it was), and passes on.
    void reload();

    // Whether there is converted text to save.
    bool hasOutput() const { return !m_outputLines.empty(); }
    // Save: the converted text written to `fileName` with its extension made
    // ".obj" (writeTextLines: the ANSI code page, CR LF, the old file replaced
    // in one step). Returns the name written.
    std::string saveOutput(const std::string& fileName) const;

    // The text the window shows (the conversion once a mode was chosen, else the
    // source), read in a scene of its own and written as a sculpt map to
    // `pngPath` (see exportSculptMap in sculpt_files.h); the preview keeps what
    // it shows. Reader errors come as "FILE:LINE: MESSAGE".
    sculpt::ExportResult exportSculptMap(const sculpt::ExportOptions& options, const std::string& pngPath) const;
    // The grid of that text, read as exportSculptMap reads it (its errors
    // likewise): what an export's choices start from.
    sculpt::Grid sculptGrid() const;
    // vorlan-cli's sculpt export: `fileName` read as an open reads it and
    // converted under `mode` when given, then exported as above.
    sculpt::ExportResult exportSculptMapOfFile(const std::string& fileName, std::optional<int> mode,
                                               const sculpt::ExportOptions& options, const std::string& pngPath);

    const vorlan::LineList& sourceLines() const { return m_sourceLines; }
    const vorlan::LineList& outputLines() const { return m_outputLines; }
    // The number of source lines the last load read (kept when the lines are released).
    std::size_t sourceLineCount() const { return m_sourceLineCount; }
    const ColorPlane& colorPlane() const { return m_colorPlane; }
    const std::string& fileName() const { return m_fileName; }
    const std::string& materialLibrary() const { return m_materialLibrary; }
    // What the last load's read found that the document does not show.
    const vorlan::TextReadNotes& readNotes() const { return m_readNotes; }
    // The picture that loadTexture found (empty when none).
    const std::string& texturePath() const { return m_texturePath; }

private:
    // How the reader's errors reach the caller: as the reader words them (the
    // window), or located as "FILE:LINE: MESSAGE" (the command line).
    enum class ReaderErrors { AsWorded, Located };

    void load(const std::string& fileName);
    void loadLines(vorlan::LineList lines, const std::string& fileName);
    void showSource();
    void loadTexture(PlainTexture plain);
    void convert(int mode);
    void showOutput();
    // The reader on `lines`' text; lines not kept give their memory back as
    // the reader takes them.
    void show(vorlan::LineList& lines, bool keepLines, ReaderErrors errors);
    void read(SceneMesh& mesh, vorlan::TextLinesStream& text, ReaderErrors errors) const;
    // The text the window shows (the conversion, else the source) read into
    // `mesh`, the reader's errors located.
    void readShown(SceneMesh& mesh) const;

    const PictureReaders& m_pictures;
    // Declared before the lines: the mesh may read them again, so it goes last.
    vorlan::LineList m_sourceLines;
    vorlan::LineList m_outputLines;
    Scene m_scene;
    ColorPlane m_colorPlane;
    AlphaPlane m_alphaPlane;
    vorlan::NumberFormat m_numberFormat;
    vorlan::TransformSettings m_transform;
    int m_mode = 0;
    std::string m_fileName;
    std::string m_materialLibrary;
    std::size_t m_sourceLineCount = 0;
    vorlan::TextReadNotes m_readNotes;
    std::string m_texturePath;
};

}  // namespace vorlan::preview
