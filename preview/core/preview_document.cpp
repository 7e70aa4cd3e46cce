#include "preview/core/preview_document.h"

namespace vorlan::preview {

void ReloadPreview(vorlan::TMemoryStream& PreviewStream, TGLFreeForm& GLFreeForm1) {
    PreviewStream.SetPosition(0);
    try {
        // The name only selects the OBJ reader by its extension; no file is touched.
        GLFreeForm1.LoadMeshFromStream("dummy.obj", PreviewStream);
    } catch (...) {
        PreviewStream.Clear();
        throw;
    }
    PreviewStream.Clear();
}

}  // namespace vorlan::preview
