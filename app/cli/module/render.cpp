// vorlan-cli render: the preview of a file as the window's viewer shows it
// right after an open (and after choosing a mode), drawn offscreen into a PNG.
// Runs inside the preview module; the options are parsed in cmd_render.cpp.

#include <QCoreApplication>

#include "app/cli/module/preview_open.h"
#include "app/cli/module/preview_module.h"
#include "preview/document/camera_math.h"
#include "preview/document/obj_document.h"
#include "preview/document/scene.h"
#include "preview/pictures/picture_decoders.h"
#include "preview/render/offscreen.h"

namespace vorlan::cli {

namespace {

void applyCameraStep(preview::Scene& scene, const CameraStep& step) {
    auto& camera = scene.camera;
    if (step.orbit)
        camera.orbitCamera(step.pitch, step.turn);
    else
        camera.setFocalLength(float(preview::zoomedFocalLength(camera.focalLength(), step.wheelDelta)));
}

}  // namespace

void renderPreview(const RenderRequest& request) {
    const auto backend = preview::preferredOffscreenBackend();
    preview::ObjDocument document(preview::pictureDecoders());
    const auto application =
        openInPreview(request.file, request.mode, preview::PlainTexture::OpaqueWhite, backend, document);
    preview::Scene& scene = document.scene();
    for (const auto& step : request.cameraSteps) applyCameraStep(scene, step);
    writePng(preview::renderSceneOffscreen(scene, request.width, request.height, backend), request.target);
}

}  // namespace vorlan::cli
