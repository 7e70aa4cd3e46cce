// What the preview shows, asserted pixel by pixel from the scene's rules, on
// every drawing path: the viewer widget, vorlan-cli render through Qt and
// through EGL without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "render_support.h"

namespace vorlan::rendertest {
namespace {

// In a 378 x 355 viewer the target lies on the boundary between columns 188
// and 189 and between rows 177 and 178 (rows counted from the top); a unit
// quad at the target spans 63 pixels either way.
constexpr int kWidth = 378, kHeight = 355;

class SceneRender : public testing::TestWithParam<Path> {
protected:
    QImage render(const Model& model, const View& view = {}) {
        QImage image = rendertest::render(GetParam(), model, view);
        if (image.isNull()) ADD_FAILURE() << "no picture";
        return image;
    }
    void keepIfFailed(const QImage& image) {
        if (HasFailure())
            keepForInspection(image, std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                         "_" + pathName(GetParam()));
    }
};

std::string pathName(const testing::TestParamInfo<Path>& info) {
    switch (info.param) {
    case Path::Viewer: return "Viewer";
    case Path::CliQt: return "CliQt";
    case Path::CliEgl: return "CliEgl";
    }
    return "Unknown";
}

int countWhere(const QImage& image, int row, bool (*test)(QRgb)) {
    int count = 0;
    for (int x = 0; x < image.width(); ++x) count += test(image.pixel(x, row)) ? 1 : 0;
    return count;
}

TEST_P(SceneRender, BackgroundAtTheCornersAndUnitQuadAbout126PixelsWide) {
    const QImage image = render({facingQuad()});
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    for (const QPoint corner : {QPoint(0, 0), QPoint(kWidth - 1, 0), QPoint(0, kHeight - 1), QPoint(kWidth - 1, kHeight - 1)})
        EXPECT_EQ(image.pixel(corner), kBackground) << corner.x() << "," << corner.y();
    // Rows away from the horizontal axes: the white quad (the open's plain white
    // texture) and the vertical axis crossing it.
    for (int row : {130, 160, 200, 230}) {
        SCOPED_TRACE(row);
        EXPECT_NEAR(countWhere(image, row, [](QRgb p) { return p != kBackground; }), 126, 1);
        EXPECT_TRUE(near(image.pixel(150, row), 255, 255, 255));
        EXPECT_EQ(image.pixel(120, row), kBackground);
        EXPECT_EQ(image.pixel(258, row), kBackground);
    }
    keepIfFailed(image);
}

TEST_P(SceneRender, TextureBottomLeftTexelShowsAtTheBottomLeft) {
    // Top-down picture: blue, yellow over red, green.
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 255, 255));
    picture.setPixel(1, 0, qRgba(255, 255, 0, 255));
    picture.setPixel(0, 1, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 1, qRgba(0, 255, 0, 255));
    const QImage image = render({facingQuad(), picture});
    ASSERT_FALSE(image.isNull());
    // Texel centres lie a quarter of the quad in from its corners (31.5 pixels
    // from the target); linear magnification gives their exact colour there.
    struct Spot {
        int x, y, r, g, b;
    } const spots[] = {
        {157, 209, 255, 0, 0},    // bottom left
        {220, 209, 0, 255, 0},    // bottom right
        {157, 146, 0, 0, 255},    // top left
        {220, 146, 255, 255, 0},  // top right
    };
    for (const auto& s : spots) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y << " is " << describe(image.pixel(s.x, s.y)));
        EXPECT_TRUE(near(image.pixel(s.x, s.y), s.r, s.g, s.b, 6));
    }
    keepIfFailed(image);
}

TEST_P(SceneRender, LitMaterialFallsOffWithTheAngleToTheHeadlight) {
    // Alpha 0 everywhere: the lit white material alone. The normal turns away
    // from the camera about the vertical; it is given 4 units long, so only
    // renormalisation gets the brightness right.
    const double angles[] = {0, 40, 70, 100};
    for (double degrees : angles) {
        SCOPED_TRACE(degrees);
        const double a = degrees * M_PI / 180;
        const double nx = 4 * std::sin(a), nz = 4 * std::cos(a);
        const QImage image = render({facingQuad(float(nx), 0, float(nz)), uniform(2, 2, QColor(255, 0, 0, 0))});
        ASSERT_FALSE(image.isNull());
        // Near the quad's centre on the diagonal between its first and third
        // corners the colour is the mean of theirs.
        const double lit = (litWhite(-0.5, -0.5, 0, nx, 0, nz) + litWhite(0.5, 0.5, 0, nx, 0, nz)) / 2;
        const int expected = int(std::lround(lit * 255));
        const QRgb pixel = image.pixel(192, 174);
        EXPECT_TRUE(near(pixel, expected, expected, expected, 2)) << describe(pixel) << " expected " << expected;
        keepIfFailed(image);
    }
}

TEST_P(SceneRender, TextureAlphaMixesTextureAndLitMaterial) {
    const double a = 70 * M_PI / 180;
    const double nx = std::sin(a), nz = std::cos(a);
    const double lit = (litWhite(-0.5, -0.5, 0, nx, 0, nz) + litWhite(0.5, 0.5, 0, nx, 0, nz)) / 2;
    const int color[3] = {40, 200, 90};
    for (int alpha : {255, 0, 128}) {
        SCOPED_TRACE(alpha);
        const QImage image =
            render({facingQuad(float(nx), 0, float(nz)), uniform(2, 2, QColor(color[0], color[1], color[2], alpha))});
        ASSERT_FALSE(image.isNull());
        const double t = alpha / 255.0;
        int expected[3];
        for (int c = 0; c < 3; ++c) expected[c] = int(std::lround((lit * (1 - t) + color[c] / 255.0 * t) * 255));
        const QRgb pixel = image.pixel(192, 174);
        EXPECT_TRUE(near(pixel, expected[0], expected[1], expected[2], 3))
            << describe(pixel) << " expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
        keepIfFailed(image);
    }
}

TEST_P(SceneRender, BackFacesAreCulled) {
    struct Case {
        const char* what;
        bool counterClockwise;
        std::vector<CameraStep> steps;
    } const cases[] = {
        {"wound clockwise", false, {}},
        {"seen from behind", true, {orbit(0, 180)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = render({facingQuad(0, 0, 1, c.counterClockwise)}, {kWidth, kHeight, c.steps});
        ASSERT_FALSE(image.isNull());
        for (const QPoint p : {QPoint(150, 150), QPoint(230, 210), QPoint(200, 160)})
            EXPECT_EQ(image.pixel(p), kBackground) << p.x() << "," << p.y() << " " << describe(image.pixel(p));
        keepIfFailed(image);
    }
}

// The pixels that are not background in a band of four rows (or columns)
// around the target, from `from` up to `to`: how many show the expected
// colour and how many another.
struct AxisSample {
    int drawn = 0, other = 0;
};

AxisSample scanAxis(const QImage& image, bool horizontal, int from, int to, QRgb expected) {
    AxisSample sample;
    const int step = to > from ? 1 : -1;
    for (int i = from; i != to; i += step) {
        for (int band = 0; band < 4; ++band) {
            const QRgb p = horizontal ? image.pixel(i, 176 + band) : image.pixel(187 + band, i);
            if (p == kBackground) continue;
            if (near(p, qRed(expected), qGreen(expected), qBlue(expected), 1))
                ++sample.drawn;
            else
                ++sample.other;
        }
    }
    return sample;
}

TEST_P(SceneRender, EmptyDocumentShowsBackgroundAndTheModelAxes) {
    const QImage image = render({"# nothing to draw\n"});
    ASSERT_FALSE(image.isNull());
    // +z of the model up the screen, +y to the right; the negative halves in
    // half the brightness.
    struct Case {
        const char* axis;
        bool horizontal;
        int from, to;
        QRgb color;
    } const cases[] = {
        {"+y", true, 195, kWidth, qRgb(0, 255, 0)},  {"-y", true, 182, -1, qRgb(0, 128, 0)},
        {"+z", false, 171, -1, qRgb(0, 0, 255)},     {"-z", false, 184, kHeight, qRgb(0, 0, 128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        const AxisSample sample = scanAxis(image, c.horizontal, c.from, c.to, c.color);
        // Dotted two on, two off: about half the length is drawn.
        const int length = std::abs(c.to - c.from);
        EXPECT_NEAR(sample.drawn, length / 2, 3);
        EXPECT_EQ(sample.other, 0);
    }
    // Nothing but background and axes anywhere.
    int foreign = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = image.pixel(x, y);
            if (p != kBackground && qRed(p) + qGreen(p) + qBlue(p) != std::max({qRed(p), qGreen(p), qBlue(p)})) ++foreign;
        }
    EXPECT_EQ(foreign, 0);
    keepIfFailed(image);
}

TEST_P(SceneRender, AxesAreDottedTwoOnTwoOff) {
    const QImage image = render({""});
    ASSERT_FALSE(image.isNull());
    int row = -1;
    for (int y = 175; y <= 180 && row < 0; ++y)
        if (image.pixel(260, y) != kBackground || image.pixel(261, y) != kBackground) row = y;
    ASSERT_GE(row, 0) << "no +y axis near the centre row";
    // Runs of drawn and left-out pixels along the +y axis, inner runs only.
    std::vector<int> runs;
    bool drawn = image.pixel(200, row) != kBackground;
    int length = 0;
    for (int x = 200; x < 360; ++x) {
        const bool now = image.pixel(x, row) != kBackground;
        if (now == drawn) {
            ++length;
            continue;
        }
        runs.push_back(length);
        drawn = now;
        length = 1;
    }
    ASSERT_GT(runs.size(), 30u);
    for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], 2) << "run " << i;
    keepIfFailed(image);
}

TEST_P(SceneRender, ModelXAxisPointsTowardTheViewer) {
    // Dragging right by 90 pixels carries the camera to its left, round to the
    // model's -y side: the model's +x axis, which pointed at the viewer, now
    // runs to the right, and +y away from the camera.
    const QImage image = render({""}, {kWidth, kHeight, {orbit(0, -90)}});
    ASSERT_FALSE(image.isNull());
    const AxisSample plusX = scanAxis(image, true, 195, kWidth, qRgb(255, 0, 0));
    const AxisSample minusX = scanAxis(image, true, 182, -1, qRgb(128, 0, 0));
    EXPECT_NEAR(plusX.drawn, (kWidth - 195) / 2, 3);
    EXPECT_EQ(plusX.other, 0);
    EXPECT_NEAR(minusX.drawn, 183 / 2, 3);
    EXPECT_EQ(minusX.other, 0);
    keepIfFailed(image);
}

TEST_P(SceneRender, AtFocalLength300TheModelVanishesButTheAxesStay) {
    // The near plane lies 6 units from the camera at F = 300, the target 3:
    // the quad and the axes' first 3 units are cut away. Turned 3 degrees, the
    // model's -x axis, which leaves the target away from the camera, shows
    // beside the centre (the field of view is under 10 degrees wide).
    struct Case {
        int wheelNotches;
        bool modelShown;
    } const cases[] = {{0, true}, {91, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wheelNotches);
        const QImage image = render({facingQuad()}, {kWidth, kHeight, {orbit(0, -3), wheel(120 * c.wheelNotches)}});
        ASSERT_FALSE(image.isNull());
        int white = 0, minusX = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                white += near(image.pixel(x, y), 255, 255, 255) ? 1 : 0;
                minusX += near(image.pixel(x, y), 128, 0, 0, 1) ? 1 : 0;
            }
        if (c.modelShown) {
            EXPECT_GT(white, 10000);
        } else {
            EXPECT_EQ(white, 0);
            EXPECT_GT(minusX, 10);
        }
        keepIfFailed(image);
    }
}

// A large model is drawn in several batches; every one of them lands where
// the model lies: a unit quad cut into 318,402 triangles, row by row, covers
// exactly the pixels of the same quad drawn whole.
// The unit quad facing the camera cut into 2 x 399 x 399 triangles (more
// than one batch of the renderer's): its 400 x 400 vertices numbered row by
// row, or, with `seed`, in a shuffled order (the same triangles, but a
// batch's vertices then lie far apart). Each vertex has a texture coordinate
// and a normal of its own ("f 7/7/7 ..."); the texture coordinates run over
// the picture in a sawtooth (no plane through the positions holds them), so
// that a triangle drawn through other vertices shows.
std::string quadCutIntoManyTriangles(unsigned seed = 0) {
    constexpr int kSide = 400;  // vertices per row and column
    std::vector<int> number(std::size_t(kSide) * kSide);  // a grid point's vertex number
    std::iota(number.begin(), number.end(), 0);
    if (seed != 0) std::shuffle(number.begin(), number.end(), std::mt19937(seed));
    std::vector<int> point(number.size());  // the grid point of each vertex number
    for (std::size_t k = 0; k < number.size(); ++k) point[std::size_t(number[k])] = int(k);
    std::string grid;
    grid.reserve(std::size_t(kSide) * kSide * 130);
    char line[192];
    for (const int p : point) {
        std::snprintf(line, sizeof line, "v 0 %.6f %.6f\n", -0.5 + double(p % kSide) / (kSide - 1),
                      -0.5 + double(p / kSide) / (kSide - 1));
        grid += line;
    }
    for (const int p : point) {
        std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(p % kSide % 16) / 15, double(p / kSide % 16) / 15);
        grid += line;
    }
    for (const int p : point) {
        std::snprintf(line, sizeof line, "vn 1 %.4f %.4f\n", 0.5 * std::sin(0.1 * (p % kSide)),
                      0.5 * std::cos(0.07 * (p / kSide)));
        grid += line;
    }
    for (int row = 0; row + 1 < kSide; ++row)
        for (int column = 0; column + 1 < kSide; ++column) {
            const int corner = row * kSide + column;
            const int a = number[corner] + 1, b = number[corner + 1] + 1;
            const int c = number[corner + kSide + 1] + 1, d = number[corner + kSide] + 1;
            std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d,
                          d, d);
            grid += line;
        }
    return grid;
}

TEST_P(SceneRender, AModelOfManyTrianglesCoversWhatItsOutlineCovers) {
    const QImage many = render({quadCutIntoManyTriangles()});
    const QImage whole = render({facingQuad()});
    ASSERT_FALSE(many.isNull());
    ASSERT_FALSE(whole.isNull());
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += (many.pixel(x, y) == kBackground) != (whole.pixel(x, y) == kBackground) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    keepIfFailed(many);
}

// The renderer keeps a batch's indices in 16 bits above its lowest vertex
// where its vertices lie within 65,536 of each other, else in 32; and where
// the batches run through the vertices in order (the grid numbered row by
// row), each batch's vertices in buffers of its own, else all in one set of
// buffers: both draw the same triangles, so the same picture.
TEST_P(SceneRender, TheSameTrianglesDrawTheSamePixelsHoweverTheirVerticesAreNumbered) {
    QImage picture(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) picture.setPixel(x, y, qRgb(8 * x, 8 * y, (37 * x + 91 * y) % 256));
    const QImage nearby = render({quadCutIntoManyTriangles(), picture});
    const QImage scattered = render({quadCutIntoManyTriangles(7), picture});
    ASSERT_FALSE(nearby.isNull());
    // The picture shows: the quad has many colours.
    std::set<QRgb> shades;
    for (int y = 130; y < 230; ++y)
        for (int x = 140; x < 240; ++x) shades.insert(nearby.pixel(x, y));
    EXPECT_GT(shades.size(), 20u);
    EXPECT_TRUE(nearby == scattered);
    keepIfFailed(scattered);
}

INSTANTIATE_TEST_SUITE_P(AllPaths, SceneRender, testing::ValuesIn(kAllPaths), pathName);

TEST(SamePixels, ViewerAndBothOffscreenPathsDrawTheSamePicture) {
    QImage picture(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixel(x, y, qRgba(60 * x, 60 * y, 255 - 40 * x, 80 * (x + y) % 256));
    const Model model{facingQuad(0.3f, 0.2f, 1), picture};
    const View view{300, 260, {orbit(20, -35), wheel(240), orbit(-5, 10)}};
    const QImage viewer = render(Path::Viewer, model, view);
    const QImage qt = render(Path::CliQt, model, view);
    const QImage egl = render(Path::CliEgl, model, view);
    ASSERT_FALSE(viewer.isNull());
    ASSERT_EQ(viewer.size(), QSize(300, 260));
    EXPECT_TRUE(viewer == qt);
    EXPECT_TRUE(viewer == egl);
    if (viewer != qt || viewer != egl) {
        keepForInspection(viewer, "SamePixels_viewer");
        keepForInspection(qt, "SamePixels_cli_qt");
        keepForInspection(egl, "SamePixels_cli_egl");
    }
}

}  // namespace
}  // namespace vorlan::rendertest
