#include "preview/render/private/offscreen_system.h"

#include "convert/error.h"

namespace vorlan::preview {

QImage renderWithSystemContext(const Scene&, int, int, PictureFormat) {
    throw vorlan::glContextError("EGL", "Windows has none");
}

// Qt's offscreen surface needs no display on Windows.
OffscreenBackend preferredOffscreenBackend() { return OffscreenBackend::Qt; }

}  // namespace vorlan::preview
