// What `render` and `thumbnail` share inside the preview module: a file opened
// into a preview scene as the window's open does, and the picture written.
#pragma once

#include <QImage>

#include <memory>
#include <optional>
#include <string>

#include "preview/core/offscreen.h"
#include "preview/core/scene.h"

class QCoreApplication;

namespace vorlan::cli {

// Opens `file` (already a full path) into `scene` through ObjDocument, as the
// window's open does: reading, decoding and normalising the text, the OBJ
// reader, the texture steps; then, when `mode` is given, converts under it and
// shows the conversion as choosing the mode does. Reader errors come as
// FILE:LINE: MESSAGE; other errors pass on as they are.
// Returns the application object that `backend` needs (Qt's offscreen surface
// a QGuiApplication, EGL a QCoreApplication for the picture decoders); keep it
// until the drawing is done.
std::unique_ptr<QCoreApplication> openInPreview(const std::string& file, std::optional<int> mode,
                                                preview::OffscreenBackend backend, preview::TGLScene& scene);

// Writes `image` as an 8-bit RGB PNG with its resolution, the same bytes as
// Qt's PNG writer gives (both use the system's libpng with its defaults), but
// without Qt's image plugins, which its writer loads, every one, to ask which
// of them writes PNG. FileCreateError when the file cannot be written.
void writePng(const QImage& image, const std::string& path);

}  // namespace vorlan::cli
