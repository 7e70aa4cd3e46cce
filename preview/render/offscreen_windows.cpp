#include "preview/render/offscreen_system.h"

#include "convert/error.h"

namespace vorlan::preview {

QImage renderWithSystemContext(const Scene&, int, int, PictureFormat) {
    throw vorlan::Error("Cannot create an OpenGL 3.3 core context through EGL: Windows has none.");
}

// Qt's offscreen surface needs no display on Windows.
OffscreenBackend preferredOffscreenBackend() { return OffscreenBackend::Qt; }

}  // namespace vorlan::preview
