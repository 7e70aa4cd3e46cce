// The preview scene: camera, headlight, the grouping node that turns the model's
// axes into the world's and draws them, and the mesh with its material. Plain
// data and rules; the renderer (renderer.h) draws it with OpenGL.
#pragma once

#include <cstdint>
#include <functional>

#include "model/base_mesh.h"
#include "preview/core/camera_math.h"
#include "preview/core/texture_image.h"

namespace vorlan::preview {

class TGLScene;

class TGLCamera {
public:
    explicit TGLCamera(TGLScene& scene) : m_scene(scene) {}

    Vector3 Position{0, 0, 3};
    Vector3 Up{0, 1, 0};
    float DepthOfView = 90;

    float FocalLength() const { return m_focalLength; }
    // A value <= 0 stores 1; the value it already has does nothing; anything
    // else is stored and the scene repaints.
    void SetFocalLength(float value);
    // Orbits about the target (the mesh's origin, the world origin) by degrees.
    void OrbitCamera(float pitchDelta, float turnDelta);

private:
    TGLScene& m_scene;
    float m_focalLength = 50;
};

// The mesh component: the model's mesh and the material's texture image.
class TGLFreeForm : public vorlan::model::TGLBaseMesh {
public:
    explicit TGLFreeForm(TGLScene& scene) : m_scene(scene) {}

    // Copies the image into the material and marks the texture changed, so it
    // is uploaded at the next repaint; the scene repaints.
    void SetTextureImage(const TextureImage& image);
    bool HasTextureImage() const { return m_hasTextureImage; }
    const TextureImage& GetTextureImage() const { return m_textureImage; }
    std::uint64_t TextureRevision() const { return m_textureRevision; }

protected:
    void StructureChanged() override;

private:
    TGLScene& m_scene;
    bool m_hasTextureImage = false;
    TextureImage m_textureImage;
    std::uint64_t m_textureRevision = 0;
};

class TGLScene {
public:
    TGLScene() = default;
    TGLScene(const TGLScene&) = delete;
    TGLScene& operator=(const TGLScene&) = delete;

    TGLCamera GLCamera1{*this};
    TGLFreeForm GLFreeForm1{*this};

    // Called whenever the camera, the mesh or the texture changes (the viewer
    // sets it to schedule a repaint).
    std::function<void()> OnChange;
    void NotifyChange() const {
        if (OnChange) OnChange();
    }
};

}  // namespace vorlan::preview
