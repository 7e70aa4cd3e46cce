// Drawing the preview scene without a window: through Qt's offscreen surface
// when an X display is there, through EGL's surfaceless platform when none is
// (Qt has no platform plugin that gives an OpenGL context without X).
#pragma once

#include <QImage>
#include <QSurfaceFormat>

#include "preview/document/scene.h"
#include "preview/render/renderer.h"

namespace vorlan::preview {

// OpenGL 3.3 core, 24-bit depth, double-buffered, no multisampling: what the
// viewer and the offscreen paths ask for.
QSurfaceFormat previewSurfaceFormat();

enum class OffscreenBackend { Qt, Egl };

// Qt when the environment names an X display (DISPLAY), EGL otherwise.
OffscreenBackend preferredOffscreenBackend();

// Draws the scene once in a viewer of width x height pixels and returns the
// picture (rows top-down) in `format`. The Qt backend needs a QGuiApplication.
// Throws vorlan::Error when no context can be made or the size is too large.
QImage renderSceneOffscreen(const Scene& scene, int width, int height, OffscreenBackend backend,
                            PictureFormat format = PictureFormat::Rgb);

}  // namespace vorlan::preview
