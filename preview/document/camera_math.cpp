/*
 * Does the camera's arithmetic in doubles, narrowing to float only for the position an orbit
 * returns. The three public functions share no state; the vector helpers serve the orbit alone.
 */
#include "preview/document/camera_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlan::preview {

namespace {

struct DVec {
    double x, y, z;
};

DVec operator-(DVec a, DVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DVec operator*(DVec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
DVec operator+(DVec a, DVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(DVec a, DVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
DVec cross(DVec a, DVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(DVec a) { return std::sqrt(dot(a, a)); }
DVec toD(Vector3 v) { return {v.x, v.y, v.z}; }

// Rodrigues' formula: `v` turned right-handedly about the unit `axis`.
DVec rotate(DVec v, DVec axis, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1 - c));
}

}  // namespace

Vector3 orbitPosition(Vector3 position, Vector3 target, Vector3 up, float pitchDelta, float turnDelta) {
    constexpr double pi = std::numbers::pi;
    const DVec t = toD(target);
    const DVec v = toD(position) - t;
    const double distance = length(v);
    if (distance == 0) return position;
    const DVec n = v * (1 / distance);
    DVec u = toD(up);
    if (const double upLength = length(u); upLength > 0) u = u * (1 / upLength);

    // `r` is the pitch axis, at right angles to both `up` and the line of sight. Near a pole the
    // cross product almost vanishes and has no usable direction, so the X axis stands in.
    DVec r = cross(u, n);
    const double rLength = length(r);
    r = rLength < 0.001 ? DVec{1, 0, 0} : r * (1 / rLength);

    // Rounding can push the dot product just past 1, where acos would give NaN.
    const double phi = std::acos(std::clamp(dot(u, n), -1.0, 1.0));
    // A positive pitch moves away from `up`: from 90 degrees, a pitch of 100 would reach 190 and
    // is held 0.025 rad short of 180.
    const double pitched = std::clamp(phi + double(pitchDelta) * pi / 180, 0.025, pi - 0.025);
    // Starting from `u` itself makes `pitched` the whole angle from `up`; the turn about `u` then
    // leaves that angle unchanged.
    const DVec w = rotate(rotate(u, r, pitched), u, double(turnDelta) * pi / 180);
    const DVec result = t + w * distance;
    return {float(result.x), float(result.y), float(result.z)};
}

double zoomedFocalLength(double focalLength, int wheelDelta) {
    // One step of 120 takes 100 to 102; a step of -120 at 50 would give about 49.02 and stays at
    // 50.
    const double zoomed = focalLength * std::pow(1.02, wheelDelta / 120.0);
    if (zoomed < 50) return 50;
    if (zoomed > 300) return 300;
    return zoomed;
}

Frustum computeFrustum(double focalLength, int width, int height, double depthOfView) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // 96: the screen resolution in dots per inch that the projection assumes.
    const double m = std::max(width, height);
    // For focal length 50 and 800 x 600 pixels, near is about 0.472 and the window reaches 0.5
    // sideways and 0.375 up.
    const double nearPlane = focalLength * 2 * 96 / (25.4 * m);
    return {-width / (2 * m), width / (2 * m), -height / (2 * m), height / (2 * m), nearPlane, nearPlane + depthOfView};
}

}  // namespace vorlan::preview
