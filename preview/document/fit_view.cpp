#include "preview/document/fit_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/mesh.h"
#include "preview/document/scene.h"
#include "preview/document/transform.h"

namespace vorlan::preview {

namespace {

struct Axes {
    double toCamera[3], right[3], up[3];
};

void normalise(double v[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The camera's own axes, as the view matrix (lookAtMatrix) takes them.
Axes cameraAxes(Vector3 target, Vector3 eye, Vector3 up) {
    Axes axes{};
    double forward[3] = {double(target.x) - eye.x, double(target.y) - eye.y, double(target.z) - eye.z};
    normalise(forward);
    for (int i = 0; i < 3; ++i) axes.toCamera[i] = -forward[i];
    const double upIn[3] = {up.x, up.y, up.z};
    cross(forward, upIn, axes.right);
    normalise(axes.right);
    cross(axes.right, forward, axes.up);
    return axes;
}

// Collects, point by point, what the fit needs: the distance at which each
// point comes inside the picture, and the point nearest to the camera along
// the line of sight.
class FitAccumulator {
public:
    FitAccumulator(Vector3 target, Vector3 eye, Vector3 up, double tangent)
        : m_target(target), m_axes(cameraAxes(target, eye, up)), m_tangent(tangent) {}

    void add(double x, double y, double z) {
        const double r[3] = {x - m_target.x, y - m_target.y, z - m_target.z};
        if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2])) return;
        const double along = dot(r, m_axes.toCamera);
        const double sideways = std::max(std::abs(dot(r, m_axes.right)), std::abs(dot(r, m_axes.up)));
        m_fitDistance = std::max(m_fitDistance, along + sideways / m_tangent);
        m_nearest = std::max(m_nearest, along);
        m_extent = std::max(m_extent, std::sqrt(dot(r, r)));
    }

    FitView result(double currentDistance, double nearPlane) const {
        if (!(m_extent > 0) || !std::isfinite(m_extent)) return {currentDistance, 1};
        // A point on the line of sight itself asks for no distance; it must
        // still lie in front of the camera.
        const double distance = std::max(m_fitDistance, m_nearest + 1e-3 * m_extent);
        // The near plane just in front of the nearest point keeps the most
        // depth precision; a model too deep for the planes loses its far end
        // rather than its front.
        const double nearestDepth = distance - m_nearest;
        return {distance, 0.95 * nearestDepth / nearPlane};
    }

private:
    static double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

    Vector3 m_target;
    Axes m_axes;
    double m_tangent;
    double m_fitDistance = -std::numeric_limits<double>::infinity();
    double m_nearest = -std::numeric_limits<double>::infinity();
    double m_extent = 0;
};

double distanceBetween(Vector3 a, Vector3 b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

FitView fitCameraDistance(std::span<const Vector3> points, Vector3 target, Vector3 eye, Vector3 up,
                          double focalLength, int size, double depthOfView, double fill) {
    const Frustum frustum = computeFrustum(focalLength, size, size, depthOfView);
    FitAccumulator fit(target, eye, up, frustum.right / frustum.nearPlane * fill);
    for (const Vector3& p : points) fit.add(p.x, p.y, p.z);
    return fit.result(distanceBetween(eye, target), frustum.nearPlane);
}

FitView fitSceneView(const Scene& scene, int size, double fill) {
    const auto& camera = scene.camera;
    const Vector3 target = scene.targetPosition();
    const Frustum frustum = computeFrustum(camera.focalLength(), size, size, camera.depthOfView);
    FitAccumulator fit(target, camera.position, camera.up, frustum.right / frustum.nearPlane * fill);
    const Mat4 frame =
        multiply(objectFrameMatrix(scene.axes.position, scene.axes.direction, scene.axes.up),
                 objectFrameMatrix(scene.mesh.position, scene.mesh.direction, scene.mesh.up));
    const auto& objects = scene.mesh.meshObjects();
    for (std::size_t i = 0; i < objects.count(); ++i) {
        for (const auto& p : objects[i].positions) {
            const double x = double(frame[0]) * p.x + double(frame[4]) * p.y + double(frame[8]) * p.z + frame[12];
            const double y = double(frame[1]) * p.x + double(frame[5]) * p.y + double(frame[9]) * p.z + frame[13];
            const double z = double(frame[2]) * p.x + double(frame[6]) * p.y + double(frame[10]) * p.z + frame[14];
            fit.add(x, y, z);
        }
    }
    return fit.result(distanceBetween(camera.position, target), frustum.nearPlane);
}

void applyFitView(Scene& scene, const FitView& view) {
    if (!(view.clipScale > 0) || !std::isfinite(view.clipScale)) return;
    auto& camera = scene.camera;
    const Vector3 target = scene.targetPosition();
    const double current = distanceBetween(camera.position, target);
    if (current > 0) {
        const double factor = view.distance / view.clipScale / current;
        camera.position = {float(target.x + (camera.position.x - target.x) * factor),
                           float(target.y + (camera.position.y - target.y) * factor),
                           float(target.z + (camera.position.z - target.z) * factor)};
    }
    if (view.clipScale == 1) return;
    // The mesh's frame is a rotation and a shift to the target, so scaling its
    // own positions scales the world about the target.
    const float scale = float(1 / view.clipScale);
    auto& objects = scene.mesh.meshObjects();
    for (std::size_t i = 0; i < objects.count(); ++i)
        for (auto& p : objects[i].positions) p = {p.x * scale, p.y * scale, p.z * scale};
    scene.notifyChange();
}

}  // namespace vorlan::preview
