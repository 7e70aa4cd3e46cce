/*
 * Changes camera and mesh state and only then calls the scene's notifyChange, so a repaint handler
 * reads finished values; also works out the point the camera orbits.
 */
#include "preview/document/scene.h"

#include "preview/document/transform.h"

namespace vorlan::preview {

void Camera::setFocalLength(float value) {
    // Clamping comes before the comparison, so -5 on a camera already at 1 notifies nobody.
    if (value <= 0) value = 1;
    if (value == m_focalLength) return;
    m_focalLength = value;
    m_scene.notifyChange();
}

void Camera::orbitCamera(float pitchDelta, float turnDelta) {
    position = orbitPosition(position, m_scene.targetPosition(), up, pitchDelta, turnDelta);
    m_scene.notifyChange();
}

void SceneMesh::setTextureImage(const TextureImage& image) {
    m_textureImage = image;
    m_hasTextureImage = true;
    ++m_textureRevision;
    m_scene.notifyChange();
}

void SceneMesh::structureChanged() {
    BaseMesh::structureChanged();
    m_scene.notifyChange();
}

Vector3 Scene::targetPosition() const {
    const Mat4 frame = multiply(objectFrameMatrix(axes.position, axes.direction, axes.up),
                                objectFrameMatrix(mesh.position, mesh.direction, mesh.up));
    // Elements 12 to 14 are the translation of the combined frame.
    return {frame[12], frame[13], frame[14]};
}

}  // namespace vorlan::preview
