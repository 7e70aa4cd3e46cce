// The preview scene: camera, headlight, the grouping node that turns the model's
// axes into the world's and draws them, and the mesh with its material. Plain
// data and rules; the renderer (renderer.h) draws it with OpenGL.
#pragma once

#include <cstdint>
#include <functional>

#include "model/base_mesh.h"
#include "preview/document/camera_math.h"
#include "preview/document/texture_image.h"

namespace vorlan::preview {

class TGLScene;

struct Color4 {
    float r = 0, g = 0, b = 0, a = 1;
};

// The headlight: a point light at the camera's own origin shining in all
// directions, so it travels with the camera.
struct TGLLightSource {
    Color4 Ambient{0, 0, 0, 1};
    Color4 Diffuse{1, 1, 1, 1};
    Color4 Specular{0, 0, 0, 1};
    float ConstAttenuation = 1;
    float LinearAttenuation = 0;
    float QuadraticAttenuation = 0;
    bool Shining = true;
};

// The invisible grouping node that holds the mesh. Its frame turns a model
// point (x, y, z) into the world point (y, z, x); it draws the model's six
// half-axes, each as long as the camera's depth of view.
struct TGLDummyCube {
    Vector3 Position{0, 0, 0};
    Vector3 Direction{0, 1, 0};
    Vector3 Up{1, 0, 0};
    bool ShowAxes = true;
};

// The mesh's material (front faces; back faces are culled). The texture is
// applied with the decal rule and the mesh is never blended.
struct TGLMaterial {
    Color4 Ambient{0.2f, 0.2f, 0.2f, 1};
    Color4 Diffuse{1, 1, 1, 1};
    Color4 Specular{1, 1, 1, 1};
    Color4 Emission{0, 0, 0, 1};
    float Shininess = 50;
};

// The viewer's rendering settings that the scene decides.
struct TGLSceneBuffer {
    Color4 BackgroundColor{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};  // clGray
    Color4 AmbientColor{0.2f, 0.2f, 0.2f, 1};                           // global ambient light
};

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
    // Orbits about the target (the mesh's origin, the world origin) by degrees
    // (orbitPosition) and repaints.
    void OrbitCamera(float pitchDelta, float turnDelta);

private:
    TGLScene& m_scene;
    float m_focalLength = 50;
};

// The mesh component: the model's mesh and the material's texture image.
class TGLFreeForm : public vorlan::model::TGLBaseMesh {
public:
    explicit TGLFreeForm(TGLScene& scene) : m_scene(scene) {}

    // Frame in the dummy cube: no rotation against it.
    Vector3 Position{0, 0, 0};
    Vector3 Direction{0, 0, 1};
    Vector3 Up{0, 1, 0};
    TGLMaterial Material;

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
    TGLLightSource GLLightSource1;
    TGLDummyCube GLDummyCube1;
    TGLFreeForm GLFreeForm1{*this};
    TGLSceneBuffer Buffer;

    // The camera's target: the world position of GLFreeForm1's origin.
    Vector3 TargetPosition() const;

    // Called whenever the camera, the mesh or the texture changes (the viewer
    // sets it to schedule a repaint).
    std::function<void()> OnChange;
    void NotifyChange() const {
        if (OnChange) OnChange();
    }
};

}  // namespace vorlan::preview
