// The texture pipeline: the picture named by the material library, read into
// two planes (or the plain texture), composed into the RGBA texture image and
// given to the preview mesh's material.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preview/document/picture_readers.h"
#include "preview/document/scene.h"
#include "preview/document/texture_image.h"

namespace vorlan::preview {

// 32 bits a pixel: blue, green, red, then a byte nothing reads; rows top-down.
struct ColorPlane {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// 8 bits a pixel, 0 transparent to 255 opaque; rows top-down.
struct AlphaPlane {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Replaces both planes by the picture and its alpha (255 where it has none),
// read with `pictures`. The decoder is chosen by the extension alone; an extension outside the table
// gives 0 x 0 planes without error. Throws vorlan::Error naming the file and the
// reason when the file cannot be opened or decoded, or the picture exceeds the
// program's size limit; both planes are then unchanged.
void loadTextureFile(const PictureReaders& pictures, const std::string& texturePath, ColorPlane& colorPlane,
                     AlphaPlane& alphaPlane);

// The plain texture a model wears when its material library names no picture.
// Under the decal rule an opaque white one covers the lighting (the window's
// open of an OBJ file shows such a model as a white silhouette); a transparent
// one leaves exactly the lit white material, which shows the model's shape.
enum class PlainTexture { OpaqueWhite, Transparent };

// Both planes 512 x 512, white; opaque or transparent as `kind` says.
void resetTexture(ColorPlane& colorPlane, AlphaPlane& alphaPlane, PlainTexture kind);

// The planes turned into the bottom-up RGBA image.
void composeTextureImage(const ColorPlane& colorPlane, const AlphaPlane& alphaPlane, TextureImage& image);

// Composes the planes and gives the image to the mesh's material.
void applyTexture(const ColorPlane& colorPlane, const AlphaPlane& alphaPlane, SceneMesh& mesh);

}  // namespace vorlan::preview
