// The system's own way of drawing without a window, beside Qt's offscreen
// surface: Linux's surfaceless EGL, for a machine without an X display.
// offscreen_egl.cpp is it on Linux, offscreen_windows.cpp on Windows (which
// has no EGL, and whose Qt draws offscreen without a display).
#pragma once

#include <QImage>

#include "preview/document/scene.h"
#include "preview/render/offscreen.h"

namespace vorlan::preview {

// Draws through the system's context; throws vorlan::Error when none can be made.
QImage renderWithSystemContext(const Scene& scene, int width, int height, PictureFormat format);

}  // namespace vorlan::preview
