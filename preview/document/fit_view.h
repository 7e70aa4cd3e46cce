// The view of a thumbnail: the window's camera after an open, moved along its
// line of sight until the whole model fills a square picture, whatever the
// model's size. Plain maths on points, then one step on the scene; the
// renderer draws the result as it draws the window.
#pragma once

#include <span>

#include "preview/document/camera_math.h"

namespace vorlan::preview {

class Scene;

struct FitView {
    double distance = 0;   // the camera's distance from its target
    double clipScale = 1;  // the near and far planes' distances are multiplied by this
};

// The smallest distance from `target`, along the line from `target` through
// `eye`, at which a camera with `up` and `focalLength` sees every one of
// `points` (world positions) within `fill` (0..1] of a square picture of
// `size` pixels around its centre; and how far the near and far planes
// (computeFrustum's, for that size and `depthOfView`) move out with it so that
// the nearest point lies just behind the near plane. The preview's planes sit
// at fixed distances that suit a model about one unit across; the field of view
// stays as it is. Points that are not finite are left out; with no point away
// from the target the camera stays where it is.
FitView fitCameraDistance(std::span<const Vector3> points, Vector3 target, Vector3 eye, Vector3 up,
                          double focalLength, int size, double depthOfView, double fill);

// fitCameraDistance for every position of the scene's mesh, with the scene's
// camera, in a square picture of `size` pixels.
FitView fitSceneView(const Scene& scene, int size, double fill);

// Puts the scene into the fitted view. The renderer has no clip-plane scale,
// so the world is scaled down about the target instead (the mesh's positions
// by 1 / clipScale) and the camera placed at distance / clipScale: the same
// picture as the camera and its planes moved out, with the light, which
// travels with the camera, falling on the model as it did.
void applyFitView(Scene& scene, const FitView& view);

}  // namespace vorlan::preview
