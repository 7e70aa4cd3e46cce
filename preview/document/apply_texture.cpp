// Kept apart from the decoders so that code using only the planes links without
// the scene.
#include "preview/document/texture_pipeline.h"

namespace vorlan::preview {

void ApplyTexture(const TColorPlane& ColorPlane, const TAlphaPlane& AlphaPlane, TGLFreeForm& GLFreeForm1) {
    TextureImage image;
    ComposeTextureImage(ColorPlane, AlphaPlane, image);
    GLFreeForm1.SetTextureImage(image);
}

}  // namespace vorlan::preview
