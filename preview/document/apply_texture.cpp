// Kept apart from the decoders so that code using only the planes links without
// the scene.
#include "preview/document/texture_pipeline.h"

namespace vorlan::preview {

void applyTexture(const ColorPlane& colorPlane, const AlphaPlane& alphaPlane, SceneMesh& mesh) {
    TextureImage image;
    composeTextureImage(colorPlane, alphaPlane, image);
    mesh.setTextureImage(image);
}

}  // namespace vorlan::preview
