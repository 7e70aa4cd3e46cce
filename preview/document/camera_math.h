// Camera maths of the preview, kept free of Qt and OpenGL so it is unit-tested
// on its own: the orbit, the wheel zoom and the projection.
#pragma once

namespace vorlan::preview {

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

// The camera's new position after orbiting about `target` by `pitchDelta` and
// `turnDelta` degrees: the angle from `up` is clamped 0.025 rad short of either
// pole, the distance to the target is kept.
Vector3 orbitPosition(Vector3 position, Vector3 target, Vector3 up, float pitchDelta, float turnDelta);

// F x 1.02^(wheelDelta / 120) in double precision, clamped to 50..300.
double zoomedFocalLength(double focalLength, int wheelDelta);

// The perspective frustum for a focal length and a viewer of width x height
// pixels (each at least 1): near = F x 2 x 96 / (25.4 x max(W, H)),
// far = near + depthOfView, window +-W/(2M), +-H/(2M) at the near distance.
struct Frustum {
    double left, right, bottom, top, nearPlane, farPlane;
};
Frustum computeFrustum(double focalLength, int width, int height, double depthOfView = 90.0);

}  // namespace vorlan::preview
