// The road of one OBJ file from disk to the preview, in one place: the window's
// open and mode choice, vorlan-cli's info, render and thumbnail, and the tests
// all go through ObjDocument, so the command line loads a file exactly as the
// window does.
//
//   load        file -> SourceLines (normalised) + material library; OutputLines emptied
//   loadLines   lines the program made -> SourceLines, no material library; OutputLines emptied
//   showSource  SourceLines -> their text (WriteTextLines's bytes) -> mesh (the OBJ reader)
//   loadTexture material library -> diffuse map -> planes -> mesh's texture image
//   convert     SourceLines -> OutputLines under a mode
//   showOutput  OutputLines -> their text -> mesh
//
// The reader takes the text as it is encoded (TextLinesStream) rather than
// from a whole copy in PreviewStream, which therefore stays empty.
//
// open, openLines, chooseMode and reload are the window's commands built from these steps.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "convert/conversion.h"
#include "convert/line_list.h"
#include "convert/number.h"
#include "convert/stream.h"
#include "convert/text_file.h"
#include "preview/core/scene.h"
#include "preview/texture/texture_pipeline.h"

namespace vorlan::preview {

// Reads the text just written into `PreviewStream` into the mesh: position 0,
// LoadMeshFromStream("dummy.obj", stream), and the stream emptied afterwards,
// also when the reader rejects the text (its error then passes on unchanged).
void ReloadPreview(vorlan::TMemoryStream& PreviewStream, TGLFreeForm& GLFreeForm1);

class ObjDocument {
public:
    // The document's state. The window owns these (they are its members); a
    // document made without them owns its own.
    struct Parts {
        vorlan::LineList& SourceLines;
        vorlan::LineList& OutputLines;
        vorlan::TMemoryStream& PreviewStream;
        TColorPlane& ColorPlane;
        TAlphaPlane& AlphaPlane;
        vorlan::NumberFormat& NumberFormat;
        vorlan::TransformSettings& Transform;
    };

    ObjDocument(TGLFreeForm& GLFreeForm1, const Parts& parts);
    explicit ObjDocument(TGLFreeForm& GLFreeForm1);
    ~ObjDocument();
    ObjDocument(const ObjDocument&) = delete;
    ObjDocument& operator=(const ObjDocument&) = delete;

    // When set, an error of the OBJ reader leaves showSource/showOutput as a
    // vorlan::Error "FILE:LINE: MESSAGE" (the command line's form); otherwise
    // it passes unchanged (the window shows the reader's own message).
    bool locateReaderErrors = false;
    // When cleared, showSource releases the source lines as the reader takes
    // their text: a command that never converts opens a large model in little
    // more than the file's own memory.
    bool keepSourceLines = true;

    // The window's open: load, then `afterLoad` (the window puts its mode
    // selector back to the first mode there), then showSource and loadTexture.
    // An error of load leaves everything as it was; a later error leaves the
    // new source document in place.
    void open(const std::string& fileName, const std::function<void()>& afterLoad = {});
    // The open of lines the program made (a sculpt map's grid text) as if a
    // file `fileName` of that text had been opened: loadLines, `afterLoad`,
    // showSource and loadTexture, which finds no material library (plain white).
    void openLines(vorlan::LineList lines, const std::string& fileName, const std::function<void()>& afterLoad = {});
    // The window's mode choice: convert, then showOutput.
    void chooseMode(int mode);
    // The live reload: the open's steps again for the same file, a converted
    // document converted again under `mode` and shown in place of the source
    // (so the model is read once). A failure brings back the documents shown
    // before, redrawn (the texture stays as it was), and passes on.
    void reload(int mode);

    // `fileName` (a full path) read as the source document; OutputLines
    // emptied. Read errors leave the document unchanged.
    void load(const std::string& fileName);
    // `lines` as the source document, named `fileName` in errors; no material
    // library; OutputLines emptied. The lines are taken as they are (no
    // normalisation: the program writes none that need it).
    void loadLines(vorlan::LineList lines, const std::string& fileName);
    void showSource();
    // The texture steps of an open: the material library's diffuse map when
    // both exist, plain white otherwise, given to the mesh. A picture that
    // fails to decode throws (naming it) and leaves the texture as it was.
    void loadTexture();
    void convert(int mode);
    void showOutput();

    vorlan::LineList& sourceLines() { return m_parts.SourceLines; }
    vorlan::LineList& outputLines() { return m_parts.OutputLines; }
    vorlan::TMemoryStream& previewStream() { return m_parts.PreviewStream; }
    const TColorPlane& colorPlane() const { return m_parts.ColorPlane; }
    const std::string& fileName() const { return m_fileName; }
    const std::string& materialLibrary() const { return m_materialLibrary; }
    // What the last load's read found that the document does not show.
    const vorlan::TextReadNotes& readNotes() const { return m_readNotes; }
    // The picture that loadTexture found (empty when none).
    const std::string& texturePath() const { return m_texturePath; }

private:
    void show(vorlan::LineList& lines, bool keepLines);

    struct Owned;
    std::unique_ptr<Owned> m_owned;
    TGLFreeForm& m_mesh;
    Parts m_parts;
    std::string m_fileName;
    std::string m_materialLibrary;
    vorlan::TextReadNotes m_readNotes;
    std::string m_texturePath;
};

}  // namespace vorlan::preview
