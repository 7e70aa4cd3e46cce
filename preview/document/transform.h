// 4 x 4 matrices for the scene's transforms, in OpenGL's column-major order
// (element [column * 4 + row]), so they go to the shaders as they are.
#pragma once

#include <array>

#include "preview/document/camera_math.h"

namespace vorlan::preview {

using Mat4 = std::array<float, 16>;

Mat4 identityMatrix();
Mat4 multiply(const Mat4& a, const Mat4& b);  // a x b: b applied first

// The view of a camera at `eye` looking at `target` with `up` (gluLookAt).
Mat4 lookAtMatrix(Vector3 eye, Vector3 target, Vector3 up);
// The perspective projection of a frustum (glFrustum).
Mat4 frustumMatrix(const Frustum& frustum);
// An object's frame in its parent: local x = up x direction, y = up,
// z = direction, origin at `position`; directions are normalised, no scaling.
Mat4 objectFrameMatrix(Vector3 position, Vector3 direction, Vector3 up);

struct WindowPoint {
    double x = 0, y = 0;  // pixels from the viewport's bottom-left corner
    double depth = 0;     // 0 at the near plane, 1 at the far plane
    double w = 0;         // clip w: positive in front of the camera
};
// Where `point` lands in a viewport of width x height pixels under `mvp`.
WindowPoint projectToWindow(const Mat4& mvp, Vector3 point, int width, int height);

}  // namespace vorlan::preview
