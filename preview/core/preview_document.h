// The hand-over of OBJ text to the preview mesh.
#pragma once

#include "convert/stream.h"
#include "preview/core/scene.h"

namespace vorlan::preview {

// Reads the text just written into `PreviewStream` into the mesh: position 0,
// LoadMeshFromStream("dummy.obj", stream), and the stream emptied afterwards,
// also when the reader rejects the text (its error then passes on unchanged).
void ReloadPreview(vorlan::TMemoryStream& PreviewStream, TGLFreeForm& GLFreeForm1);

}  // namespace vorlan::preview
