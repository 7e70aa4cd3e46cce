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

class Scene;

struct Color4 {
    float r = 0, g = 0, b = 0, a = 1;
};

// The headlight: a point light at the camera's own origin shining in all
// directions, so it travels with the camera.
struct LightSource {
    Color4 ambient{0, 0, 0, 1};
    Color4 diffuse{1, 1, 1, 1};
    Color4 specular{0, 0, 0, 1};
    float constAttenuation = 1;
    float linearAttenuation = 0;
    float quadraticAttenuation = 0;
    bool shining = true;
};

// The invisible grouping node that holds the mesh. Its frame turns a model
// point (x, y, z) into the world point (y, z, x); it draws the model's six
// half-axes, each as long as the camera's depth of view.
struct AxesNode {
    Vector3 position{0, 0, 0};
    Vector3 direction{0, 1, 0};
    Vector3 up{1, 0, 0};
    bool showAxes = true;
};

// The mesh's material (front faces; back faces are culled). The texture is
// applied with the decal rule and the mesh is never blended.
struct Material {
    Color4 ambient{0.2f, 0.2f, 0.2f, 1};
    Color4 diffuse{1, 1, 1, 1};
    Color4 specular{1, 1, 1, 1};
    Color4 emission{0, 0, 0, 1};
    float shininess = 50;
};

// The viewer's rendering settings that the scene decides.
struct ViewerSettings {
    Color4 backgroundColor{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};  // clGray
    Color4 ambientColor{0.2f, 0.2f, 0.2f, 1};                           // global ambient light
};

class Camera {
public:
    explicit Camera(Scene& scene) : m_scene(scene) {}

    Vector3 position{0, 0, 3};
    Vector3 up{0, 1, 0};
    float depthOfView = 90;

    float focalLength() const { return m_focalLength; }
    // A value <= 0 stores 1; the value it already has does nothing; anything
    // else is stored and the scene repaints.
    void setFocalLength(float value);
    // Orbits about the target (the mesh's origin, the world origin) by degrees
    // (orbitPosition) and repaints.
    void orbitCamera(float pitchDelta, float turnDelta);

private:
    Scene& m_scene;
    float m_focalLength = 50;
};

// The mesh component: the model's mesh and the material's texture image.
class SceneMesh : public vorlan::model::BaseMesh {
public:
    explicit SceneMesh(Scene& scene) : m_scene(scene) {}

    // Frame in the dummy cube: no rotation against it.
    Vector3 position{0, 0, 0};
    Vector3 direction{0, 0, 1};
    Vector3 up{0, 1, 0};
    Material material;

    // Copies the image into the material and marks the texture changed, so it
    // is uploaded at the next repaint; the scene repaints.
    void setTextureImage(const TextureImage& image);
    bool hasTextureImage() const { return m_hasTextureImage; }
    const TextureImage& getTextureImage() const { return m_textureImage; }
    std::uint64_t textureRevision() const { return m_textureRevision; }

protected:
    void structureChanged() override;

private:
    Scene& m_scene;
    bool m_hasTextureImage = false;
    TextureImage m_textureImage;
    std::uint64_t m_textureRevision = 0;
};

class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Camera camera{*this};
    LightSource light;
    AxesNode axes;
    SceneMesh mesh{*this};
    ViewerSettings settings;

    // The camera's target: the world position of the mesh's origin.
    Vector3 targetPosition() const;

    // Called whenever the camera, the mesh or the texture changes (the viewer
    // sets it to schedule a repaint).
    std::function<void()> onChange;
    void notifyChange() const {
        if (onChange) onChange();
    }
};

}  // namespace vorlan::preview
