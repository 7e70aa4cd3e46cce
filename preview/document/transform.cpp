/*
 * Builds the column-major matrices that place objects, aim the camera and project the scene, and
 * carries single points through such a matrix to window pixels. The functions share no state; the
 * small vector helpers supply the axes of the view and object frames. multiply joins two results,
 * the one to apply first on the right, and projectToWindow takes the joined matrix.
 */
#include "preview/document/transform.h"

#include <cmath>

namespace vorlan::preview {

namespace {

Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 normalized(Vector3 v) {
    const float length = std::sqrt(dot(v, v));
    return length > 0 ? Vector3{v.x / length, v.y / length, v.z / length} : v;
}

}  // namespace

Mat4 identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 result{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            result[column * 4 + row] = sum;
        }
    return result;
}

Mat4 lookAtMatrix(Vector3 eye, Vector3 target, Vector3 up) {
    const Vector3 f = normalized(sub(target, eye));
    const Vector3 s = normalized(cross(f, up));
    // s and f are perpendicular unit vectors, so u needs no normalising; an up parallel to f
    // leaves s and u zero.
    const Vector3 u = cross(s, f);
    return {s.x, u.x, -f.x, 0,  //
            s.y, u.y, -f.y, 0,  //
            s.z, u.z, -f.z, 0,  //
            -dot(s, eye), -dot(u, eye), dot(f, eye), 1};
}

Mat4 frustumMatrix(const Frustum& fr) {
    const double n = fr.nearPlane, f = fr.farPlane;
    const double w = fr.right - fr.left, h = fr.top - fr.bottom, d = f - n;
    // The -1 puts -z into clip w. With n = 1 and f = 3, z = -1 comes out at -1 after the division
    // and z = -3 at 1.
    return {float(2 * n / w), 0, 0, 0,  //
            0, float(2 * n / h), 0, 0,  //
            float((fr.right + fr.left) / w), float((fr.top + fr.bottom) / h), float(-(f + n) / d), -1,
            0, 0, float(-2 * f * n / d), 0};
}

Mat4 objectFrameMatrix(Vector3 position, Vector3 direction, Vector3 up) {
    const Vector3 z = normalized(direction);
    const Vector3 y = normalized(up);
    const Vector3 x = normalized(cross(y, z));
    return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, position.x, position.y, position.z, 1};
}

WindowPoint projectToWindow(const Mat4& m, Vector3 p, int width, int height) {
    double clip[4];
    for (int row = 0; row < 4; ++row)
        clip[row] = double(m[row]) * p.x + double(m[4 + row]) * p.y + double(m[8 + row]) * p.z + double(m[12 + row]);
    WindowPoint result;
    result.w = clip[3];
    // With w zero there is nothing to divide by, so x, y and depth stay 0. A negative w is still
    // divided; callers must look at w.
    if (clip[3] == 0) return result;
    result.x = (clip[0] / clip[3] + 1) * 0.5 * width;
    result.y = (clip[1] / clip[3] + 1) * 0.5 * height;
    result.depth = (clip[2] / clip[3] + 1) * 0.5;
    return result;
}

}  // namespace vorlan::preview
