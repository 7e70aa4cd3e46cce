#include "preview/document/scene.h"

#include "preview/document/transform.h"

namespace vorlan::preview {

void TGLCamera::SetFocalLength(float value) {
    if (value <= 0) value = 1;
    if (value == m_focalLength) return;
    m_focalLength = value;
    m_scene.NotifyChange();
}

void TGLCamera::OrbitCamera(float pitchDelta, float turnDelta) {
    Position = orbitPosition(Position, m_scene.TargetPosition(), Up, pitchDelta, turnDelta);
    m_scene.NotifyChange();
}

void TGLFreeForm::SetTextureImage(const TextureImage& image) {
    m_textureImage = image;
    m_hasTextureImage = true;
    ++m_textureRevision;
    m_scene.NotifyChange();
}

void TGLFreeForm::StructureChanged() {
    TGLBaseMesh::StructureChanged();
    m_scene.NotifyChange();
}

Vector3 TGLScene::TargetPosition() const {
    const Mat4 frame = multiply(objectFrameMatrix(GLDummyCube1.Position, GLDummyCube1.Direction, GLDummyCube1.Up),
                                objectFrameMatrix(GLFreeForm1.Position, GLFreeForm1.Direction, GLFreeForm1.Up));
    return {frame[12], frame[13], frame[14]};
}

}  // namespace vorlan::preview
