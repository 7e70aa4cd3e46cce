// The thumbnail's view: the window's camera moved along its line of sight
// until a model of any size and place fills the picture, checked by
// projecting the model's corners exactly as the renderer does.
#include "preview/document/fit_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "convert/stream.h"
#include "model/mesh.h"
#include "preview/document/obj_document.h"
#include "preview/document/scene.h"
#include "preview/document/transform.h"

namespace vorlan::preview {
namespace {

// A closed box from `lo` to `hi` in the model's coordinates.
std::string boxObj(Vector3 lo, Vector3 hi) {
    // Bits 0, 1 and 2 of i choose hi or lo for x, y and z. For example i = 5 gives (hi.x, lo.y,
    // hi.z), which is OBJ vertex 6 because OBJ counts from 1.
    std::string text;
    char line[160];
    for (int i = 0; i < 8; ++i) {
        // Nine significant digits bring a float back exactly, so a corner such as 1000 or 0.002 is
        // not shifted by the trip through text.
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", (i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y,
                      (i & 4) ? hi.z : lo.z);
        text += line;
    }
    // Each quad runs counterclockwise seen from outside as long as lo is below hi on every axis.
    text += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return text;
}

void load(Scene& scene, const std::string& text) {
    MemoryStream stream;
    stream.write(text.data(), text.size());
    // Reading has to start at the first byte, not where the write ended.
    stream.setPosition(0);
    scene.mesh.loadMeshFromStream("dummy.obj", stream);
}

// The two points must differ, since equal points would divide zero by zero. The length is worked
// out in double and only the result is narrowed to float.
Vector3 direction(Vector3 from, Vector3 to) {
    const double x = to.x - from.x, y = to.y - from.y, z = to.z - from.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    return {float(x / length), float(y / length), float(z / length)};
}

TEST(FitView, EveryModelFillsThePictureFromTheWindowsDirection) {
    struct Case {
        const char* what;
        Vector3 lo, hi;
    } const models[] = {
        {"a sculpt about one unit across", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"a tiny part", {0, 0, 0}, {0.002f, 0.001f, 0.003f}},
        {"a room with its origin in a corner", {0, 0, 0}, {550, 400, 300}},
        {"a flat plate facing the camera", {-2, -3, 0}, {2, 3, 0}},
        {"a model far off its origin", {1000, 1000, 1000}, {1001, 1002, 1001}},
        {"a huge terrain", {-1e6f, -1e6f, -10}, {1e6f, 1e6f, 10}},
    };
    // The share of the picture's half size that the outermost corner must reach.
    const double fill = 0.9;
    for (const auto& model : models) {
        for (int size : {16, 128, 256, 1024}) {
            SCOPED_TRACE(std::string(model.what) + " at " + std::to_string(size) + " pixels");
            // A new scene for every size, so that no fit starts from the camera the previous one
            // left behind.
            Scene scene;
            load(scene, boxObj(model.lo, model.hi));
            // Taken before the fit, as the fit may change the distance to the target but not the
            // direction.
            const Vector3 sightBefore = direction(scene.targetPosition(), scene.camera.position);

            applyFitView(scene, fitSceneView(scene, size, fill));

            const auto& camera = scene.camera;
            const Vector3 sight = direction(scene.targetPosition(), camera.position);
            EXPECT_NEAR(sight.x, sightBefore.x, 1e-5);
            EXPECT_NEAR(sight.y, sightBefore.y, 1e-5);
            EXPECT_NEAR(sight.z, sightBefore.z, 1e-5);

            // The renderer's transforms, as SceneRenderer::Render builds them.
            const Mat4 projection =
                frustumMatrix(computeFrustum(camera.focalLength(), size, size, camera.depthOfView));
            const Mat4 view = lookAtMatrix(camera.position, scene.targetPosition(), camera.up);
            // The mesh's frame is the inner one: a point passes through it first, then through the
            // axes' frame. Swapping the two would be a different transform.
            const Mat4 frame = multiply(
                objectFrameMatrix(scene.axes.position, scene.axes.direction, scene.axes.up),
                objectFrameMatrix(scene.mesh.position, scene.mesh.direction, scene.mesh.up));
            const Mat4 mvp = multiply(projection, multiply(view, frame));

            double widest = 0;
            for (const auto& p : scene.mesh.meshObjects()[0].positions) {
                const WindowPoint at = projectToWindow(mvp, {p.x, p.y, p.z}, size, size);
                // A corner behind the eye has a negative w, and dividing by it would mirror the
                // corner into the picture, where the width check alone could accept it.
                EXPECT_GT(at.w, 0);
                EXPECT_GT(at.depth, 0);  // behind the near plane
                EXPECT_LT(at.depth, 1);  // in front of the far plane
                // The picture is square, so the larger of the horizontal and vertical offsets from
                // its centre decides. At 256 pixels the result must be 0.9 * 256 / 2 = 115.2, give
                // or take 0.256.
                widest = std::max({widest, std::abs(at.x - size / 2.0), std::abs(at.y - size / 2.0)});
            }
            // The corner that sticks out most touches the filled part's edge.
            EXPECT_NEAR(widest, fill * size / 2, 1e-3 * size);
        }
    }
}

// Without a finite point away from the target there is no extent to fit, so the result must be the
// starting state: distance 3, the length from eye to target, and a clip scale of 1.
TEST(FitView, NothingToFitLeavesTheCameraWhereItIs) {
    const Vector3 target{0, 0, 0}, eye{0, 0, 3}, up{0, 1, 0};
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<Vector3> points;
    } const cases[] = {
        {"no points", {}},
        {"only the target", {{0, 0, 0}, {0, 0, 0}}},
        {"only points that are not finite", {{inf, 0, 0}, {0, std::nanf(""), 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FitView view = fitCameraDistance(c.points, target, eye, up, 50, 256, 90, 0.9);
        EXPECT_DOUBLE_EQ(view.distance, 3);
        EXPECT_DOUBLE_EQ(view.clipScale, 1);
    }
}

TEST(FitView, PointsThatAreNotFiniteDoNotMoveTheCamera) {
    const Vector3 target{0, 0, 0}, eye{0, 0, 3}, up{0, 1, 0};
    const float inf = std::numeric_limits<float>::infinity();
    // At focal length 50 and 256 pixels the near plane is 50 * 192 / (25.4 * 256) = 1.476 with a
    // half width of 0.5. A point at x = 1 therefore reaches 0.9 of the half width at about 2.953 /
    // 0.9 = 3.28 units.
    const std::vector<Vector3> finite{{-1, -1, 0}, {1, 1, 0}};
    std::vector<Vector3> withOverflow = finite;
    withOverflow.push_back({inf, 0, 0});
    withOverflow.push_back({0, -inf, std::nanf("")});
    const FitView expected = fitCameraDistance(finite, target, eye, up, 50, 256, 90, 0.9);
    const FitView view = fitCameraDistance(withOverflow, target, eye, up, 50, 256, 90, 0.9);
    // Shows that the finite points do move the camera; otherwise the equalities below would also
    // hold for a fit that did nothing.
    EXPECT_GT(expected.distance, 3);
    EXPECT_DOUBLE_EQ(view.distance, expected.distance);
    EXPECT_DOUBLE_EQ(view.clipScale, expected.clipScale);
}

}  // namespace
}  // namespace vorlan::preview
