// What `render` and `thumbnail` share inside the preview module: a file opened
// into a preview scene as the window's open does, and the picture written.
#pragma once

#include <QImage>

#include <memory>
#include <optional>
#include <string>

#include "app/cli/module/preview_module.h"
#include "preview/document/obj_document.h"
#include "preview/document/texture_pipeline.h"
#include "preview/render/offscreen.h"

class QCoreApplication;

namespace vorlan::cli {

// The module's entry points (see PreviewModule).
void renderPreview(const RenderRequest& request);
void drawThumbnail(const std::string& file, int size, const std::string& target);

// Opens `file` (already a full path) into `document` through its open
// for one look (openToShow): reading, decoding and normalising the text, the
// conversion under `mode` when given, the OBJ reader, the texture steps with
// `plain` for a model without a picture. Reader errors come as
// FILE:LINE: MESSAGE; other errors pass on as they are.
// Returns the application object that `backend` needs (Qt's offscreen surface
// a QGuiApplication, EGL a QCoreApplication for the picture decoders); keep it
// until the drawing is done.
std::unique_ptr<QCoreApplication> openInPreview(const std::string& file, std::optional<int> mode,
                                                preview::PlainTexture plain, preview::OffscreenBackend backend,
                                                preview::ObjDocument& document);

// Writes `image` as an 8-bit PNG with its resolution, RGBA when the image has
// an alpha channel (the thumbnail's) and RGB otherwise, the same bytes as
// Qt's PNG writer gives (both use the system's libpng with its defaults), but
// without Qt's image plugins, which its writer loads, every one, to ask which
// of them writes PNG. FileCreateError when the file cannot be written.
void writePng(const QImage& image, const std::string& path);

}  // namespace vorlan::cli
