// Projection, orbit and wheel zoom: the numbers the viewer's user sees.
#include "preview/document/camera_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "preview/document/transform.h"

namespace vorlan::preview {
namespace {

constexpr double kPi = std::numbers::pi;

double degrees(double radians) { return radians * 180 / kPi; }
double length(Vector3 v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }
// The camera's angle from the up axis (0, 1, 0), looking at the origin.
double angleFromUp(Vector3 position) { return std::acos(position.y / length(position)); }

// The scene's chain: camera at (0, 0, 3) looking at the origin, the dummy
// cube's frame (model (x, y, z) -> world (y, z, x)), the frustum.
Mat4 sceneMatrix(double focalLength, int width, int height, Vector3 eye = {0, 0, 3}) {
    const Mat4 view = lookAtMatrix(eye, {0, 0, 0}, {0, 1, 0});
    const Mat4 projection = frustumMatrix(computeFrustum(focalLength, width, height));
    return multiply(projection, multiply(view, objectFrameMatrix({0, 0, 0}, {0, 1, 0}, {1, 0, 0})));
}

TEST(Projection, NearFarAndWindowFollowFocalLengthAndViewerSize) {
    struct Case {
        double focal;
        int width, height;
        double nearPlane, halfWidth, halfHeight;
    } const cases[] = {
        {50, 378, 355, 50 * 192 / (25.4 * 378), 0.5, 355.0 / 756},
        {300, 378, 355, 300 * 192 / (25.4 * 378), 0.5, 355.0 / 756},
        {50, 200, 800, 50 * 192 / (25.4 * 800), 0.125, 0.5},
        {50, 0, 0, 50 * 192 / 25.4, 0.5, 0.5},  // sizes below 1 count as 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "F=" << c.focal << " " << c.width << "x" << c.height);
        const Frustum f = computeFrustum(c.focal, c.width, c.height);
        EXPECT_NEAR(f.nearPlane, c.nearPlane, 1e-12);
        EXPECT_NEAR(f.farPlane, c.nearPlane + 90, 1e-12);
        EXPECT_NEAR(f.right, c.halfWidth, 1e-12);
        EXPECT_NEAR(f.left, -c.halfWidth, 1e-12);
        EXPECT_NEAR(f.top, c.halfHeight, 1e-12);
        EXPECT_NEAR(f.bottom, -c.halfHeight, 1e-12);
    }
    // Near is 1.0 at F = 50 and 6.0 at F = 300 in a 378 x 355 viewer.
    EXPECT_NEAR(computeFrustum(50, 378, 355).nearPlane, 1.0, 0.001);
    EXPECT_NEAR(computeFrustum(300, 378, 355).nearPlane, 6.0, 0.001);
}

TEST(Projection, AngleOfViewAt50Is53Point1By50Point3Degrees) {
    const Frustum f = computeFrustum(50, 378, 355);
    EXPECT_NEAR(degrees(2 * std::atan(f.right / f.nearPlane)), 53.1, 0.05);
    EXPECT_NEAR(degrees(2 * std::atan(f.top / f.nearPlane)), 50.3, 0.05);
}

TEST(Projection, UnitQuadAtTargetIsAbout126PixelsWide) {
    // Model y is the world's x: the quad's left and right edges.
    const Mat4 m = sceneMatrix(50, 378, 355);
    const WindowPoint left = projectToWindow(m, {0, -0.5f, 0}, 378, 355);
    const WindowPoint right = projectToWindow(m, {0, 0.5f, 0}, 378, 355);
    EXPECT_NEAR(right.x - left.x, 0.5 * 2 * 50 * 192 / (25.4 * 3), 1e-3);
    EXPECT_NEAR(right.x - left.x, 126, 0.5);
    EXPECT_NEAR(left.y, 177.5, 1e-3);
    // The same scale in a bigger viewer: enlarging shows more, not bigger.
    const Mat4 big = sceneMatrix(50, 800, 600);
    EXPECT_NEAR(projectToWindow(big, {0, 0.5f, 0}, 800, 600).x - 400, 63, 0.5);
}

TEST(Projection, ModelAxesPointUpRightAndTowardTheViewer) {
    const Mat4 m = sceneMatrix(50, 378, 355);
    const WindowPoint origin = projectToWindow(m, {0, 0, 0}, 378, 355);
    const WindowPoint z = projectToWindow(m, {0, 0, 1}, 378, 355);
    const WindowPoint y = projectToWindow(m, {0, 1, 0}, 378, 355);
    const WindowPoint x = projectToWindow(m, {1, 0, 0}, 378, 355);
    EXPECT_GT(z.y, origin.y + 100);  // window y grows upward
    EXPECT_NEAR(z.x, origin.x, 1e-3);
    EXPECT_GT(y.x, origin.x + 100);
    EXPECT_NEAR(y.y, origin.y, 1e-3);
    EXPECT_LT(x.depth, origin.depth);  // nearer the camera
}

TEST(Projection, NearPlaneAtF300CutsAwayTheTarget) {
    // Depth outside 0..1 means clipped: the origin, 3 units away, lies before
    // the near plane (6 units) at F = 300 and inside the frustum at F = 50.
    EXPECT_LT(projectToWindow(sceneMatrix(300, 378, 355), {0, 0, 0}, 378, 355).depth, 0);
    const double at50 = projectToWindow(sceneMatrix(50, 378, 355), {0, 0, 0}, 378, 355).depth;
    EXPECT_GT(at50, 0);
    EXPECT_LT(at50, 1);
}

TEST(Orbit, PitchMovesFromThePoleAndClampsShortOfIt) {
    struct Case {
        float pitch;
        double expectedAngle;  // from the up axis, radians
    } const cases[] = {
        {0, kPi / 2},
        {10, kPi / 2 + 10 * kPi / 180},    // dragging upward lowers the camera
        {-10, kPi / 2 - 10 * kPi / 180},   // dragging downward raises it
        {95, kPi - 0.025},                 // clamped short of straight below
        {-95, 0.025},                      // and of straight above
        {1000, kPi - 0.025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        const Vector3 p = orbitPosition({0, 0, 3}, {0, 0, 0}, {0, 1, 0}, c.pitch, 0);
        EXPECT_NEAR(angleFromUp(p), c.expectedAngle, 1e-5);
        EXPECT_NEAR(length(p), 3, 1e-5);
        EXPECT_NEAR(p.x, 0, 1e-6);  // no turn
        EXPECT_GE(p.z, 0);
    }
}

TEST(Orbit, DraggingRightCarriesTheCameraToItsLeft) {
    // Dragging right by 90 pixels: turn delta = LastMouseX - X = -90. The camera
    // at +z looks down -z, its left is -x.
    const Vector3 p = orbitPosition({0, 0, 3}, {0, 0, 0}, {0, 1, 0}, 0, -90);
    EXPECT_NEAR(p.x, -3, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    // A positive turn about up carries +z toward +x (right-handed).
    const Vector3 q = orbitPosition({0, 0, 3}, {0, 0, 0}, {0, 1, 0}, 0, 30);
    EXPECT_NEAR(q.x, 3 * std::sin(kPi / 6), 1e-5);
    EXPECT_NEAR(q.z, 3 * std::cos(kPi / 6), 1e-5);
}

TEST(Orbit, AtTheClampFurtherPitchChangesOnlyTheTurn) {
    Vector3 p = orbitPosition({0, 0, 3}, {0, 0, 0}, {0, 1, 0}, -120, 0);
    const double height = p.y;
    p = orbitPosition(p, {0, 0, 0}, {0, 1, 0}, -15, 40);
    EXPECT_NEAR(p.y, height, 1e-5);
    EXPECT_NEAR(angleFromUp(p), 0.025, 1e-4);
    EXPECT_NEAR(length(p), 3, 1e-5);
}

TEST(Orbit, OnTheUpAxisFallsBackToTheXAxis) {
    // Straight above the target U x n vanishes: the pitch turns about (1, 0, 0),
    // and the clamp brings the camera 0.025 rad off the pole toward +z.
    const Vector3 p = orbitPosition({0, 3, 0}, {0, 0, 0}, {0, 1, 0}, 0, 0);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 3 * std::cos(0.025), 1e-5);
    EXPECT_NEAR(p.z, 3 * std::sin(0.025), 1e-5);
}

TEST(Orbit, KeepsTheDistanceToAnOffsetTarget) {
    const Vector3 target{1, 2, -1};
    const Vector3 p = orbitPosition({1, 2, 4}, target, {0, 1, 0}, 33, 71);
    EXPECT_NEAR(length({p.x - target.x, p.y - target.y, p.z - target.z}), 5, 1e-5);
    EXPECT_NEAR(std::acos((p.y - target.y) / 5), kPi / 2 + 33 * kPi / 180, 1e-5);
}

TEST(Zoom, OneNotchIsTwoPercentAndEndsAreClamped) {
    struct Case {
        double focal;
        int delta;
        double expected;
    } const cases[] = {
        {50, 120, 51},
        {51, -120, 50},
        {50, 30, 50 * std::pow(1.02, 0.25)},
        {100, -240, 100 / 1.02 / 1.02},
        {300, 120, 300},  // away from the user at the far end: unchanged
        {50, -120, 50},   // toward the user at the near end: unchanged
        {299, 120, 300},
        {50, 0, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.focal << " " << c.delta);
        EXPECT_NEAR(zoomedFocalLength(c.focal, c.delta), c.expected, 1e-9);
    }
}

TEST(Zoom, NinetyOneNotchesFrom50Reach300) {
    float focal = 50;  // stored in single precision after every notch
    int notches = 0;
    while (focal < 300 && notches < 200) {
        focal = float(zoomedFocalLength(focal, 120));
        ++notches;
    }
    EXPECT_EQ(notches, 91);
    EXPECT_EQ(focal, 300.0f);
}

}  // namespace
}  // namespace vorlan::preview
