// vorlan-cli thumbnail as a file manager runs it: no display, a square RGBA
// PNG of the asked size with the whole model in view whatever its size, the
// model alone on a transparent background with smooth edges, and nothing
// written (exit 1) for a file it cannot or may not draw.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "render_support.h"

namespace vorlan::rendertest {
namespace {

// Runs the thumbnailer as a file manager does, with no display to reach
// unless `withDisplay`; `extra` is added to its environment.
CliRun runThumbnail(const QStringList& arguments, bool withDisplay = false, const QProcessEnvironment& extra = {}) {
    return runCli(QStringList{"thumbnail"} + arguments, withDisplay ? QStringList{} : kDisplayVariables, extra);
}

// The thumbnail at `path` with straight alpha, or a null image.
QImage readThumbnail(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

// The box around every pixel that is not fully transparent: left, top, right, bottom.
QRect extent(const QImage& image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A sphere of radius 0.5 about the origin with normals and no material
// library: `rings` x 2 `rings` quads wound counter-clockwise from outside.
std::string untexturedSphere(int rings) {
    const double pi = std::acos(-1.0);
    const int columns = 2 * rings;
    std::string text;
    char line[160];
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= columns; ++j) {
            const double theta = pi * i / rings, phi = 2 * pi * j / columns;
            const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi), z = -std::cos(theta);
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\nvn %.6f %.6f %.6f\n", 0.5 * x, 0.5 * y, 0.5 * z, x, y, z);
            text += line;
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < columns; ++j) {
            const int a = i * (columns + 1) + j + 1, b = a + 1, c = b + columns + 1, d = a + columns + 1;
            std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d %d//%d\n", a, a, b, b, c, c, d, d);
            text += line;
        }
    return text;
}

TEST(CliThumbnail, TheWholeModelFillsTheSquareWhateverItsSize) {
    // Opaque texture: the decal rule shows its colour exactly, so the quad's
    // pixels can be told from anything else drawn.
    const QColor skin(40, 200, 120);
    struct Case {
        const char* what;
        float size, offsetRight;
        QStringList options;
        int pixels;
    } const cases[] = {
        {"a sculpt-sized quad, default size", 1, 0, {}, 256},
        {"a quad of 550 units", 550, 0, {"-s", "128"}, 128},
        {"a quad of a hundredth of a unit", 0.01f, 0, {"-s", "128"}, 128},
        {"a room-sized quad off to the right of its origin", 550, 400, {"-s", "100"}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const Model model(facingQuad(0, 0, 1, true, c.offsetRight, c.size), uniform(4, 4, skin));
        const QString obj = QString::fromStdString(writeModelFiles(folder.path(), model));
        const QString out = folder.path() + "/thumb.png";
        const CliRun result = runThumbnail(c.options + QStringList{obj, out});
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        const QImage image = readThumbnail(out);
        ASSERT_EQ(image.size(), QSize(c.pixels, c.pixels));
        const QRect quad = extent(image);
        ASSERT_FALSE(quad.isNull());
        // The quad alone on nothing: every pixel that is not transparent has
        // its colour, so none of the axes, which run from the origin out past
        // the quad's edges, is drawn.
        int opaque = 0;
        for (int y = 0; y < c.pixels; ++y)
            for (int x = 0; x < c.pixels; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0) continue;
                // An edge pixel's colour was divided by its coverage out of 8 bits.
                ASSERT_TRUE(near(pixel, skin.red(), skin.green(), skin.blue(), 1 + 128 / qAlpha(pixel)))
                    << x << "," << y << " " << describe(pixel) << " alpha " << qAlpha(pixel);
                opaque += qAlpha(pixel) == 255 ? 1 : 0;
            }
        EXPECT_GT(opaque, (quad.width() - 2) * (quad.height() - 2));
        // The corner farthest from the centre reaches 92 % of the half-width;
        // nothing of the quad is cut off by the picture's edge.
        const double half = c.pixels / 2.0;
        const double reach = std::max({half - quad.left(), quad.right() + 1 - half, half - quad.top(),
                                       quad.bottom() + 1 - half});
        EXPECT_NEAR(reach, 0.92 * half, 1.5);
        for (const QPoint corner : {QPoint(0, 0), QPoint(c.pixels - 1, 0), QPoint(0, c.pixels - 1),
                                    QPoint(c.pixels - 1, c.pixels - 1)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
        EXPECT_GT(quad.left(), 0);
        EXPECT_GT(quad.top(), 0);
        EXPECT_LT(quad.right(), c.pixels - 1);
        EXPECT_LT(quad.bottom(), c.pixels - 1);
        if (c.offsetRight == 0) {
            EXPECT_NEAR(quad.width(), quad.height(), 1);
        } else {
            EXPECT_GT(quad.left(), half);  // still right of the target, in the middle
        }
    }
}

TEST(CliThumbnail, TheSampleWithItsTexture) {
    QTemporaryDir folder;
    const QString out = folder.path() + "/sample.png";
    const CliRun result = runThumbnail({"-s", "200", VORLAN_EXAMPLES_DIR "/sample.obj", out});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const QImage image = readThumbnail(out);
    ASSERT_EQ(image.size(), QSize(200, 200));
    // The torus fills the picture: its pixels reach 92 % of the half-width
    // from the centre and no farther; its hole shows the background.
    double reach = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) continue;
            reach = std::max({reach, std::abs(x + 0.5 - 100), std::abs(y + 0.5 - 100)});
        }
    EXPECT_NEAR(reach, 92, 2);
    EXPECT_EQ(qAlpha(image.pixel(100, 100)), 0);
    // The texture's colours show, not the plain white material.
    int coloured = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor pixel(image.pixel(x, y));
            coloured += pixel.saturation() > 100 ? 1 : 0;
        }
    EXPECT_GT(coloured, 200 * 200 / 4);
}

TEST(CliThumbnail, AnUntexturedModelIsLitWhiteWithSmoothEdgesOnNothing) {
    // On a white file manager a white silhouette would show nothing: the
    // model is the lit white material, in shades of grey.
    QTemporaryDir folder;
    const QString obj = folder.path() + "/sphere.obj";
    QFile file(obj);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(untexturedSphere(32)));
    file.close();
    const QString out = folder.path() + "/sphere.png";
    const CliRun result = runThumbnail({"-s", "128", obj, out});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const QImage image = readThumbnail(out);
    ASSERT_EQ(image.size(), QSize(128, 128));

    // The sphere's outline is a circle of 92 % of the half-width about the
    // centre: opaque inside, transparent outside, and between the two the
    // edge pixels that its coverage makes partly transparent.
    std::set<int> greys;
    int partial = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const QRgb pixel = image.pixel(x, y);
            const double radius = std::hypot(x + 0.5 - 64, y + 0.5 - 64) / 64;
            if (radius < 0.88) {
                ASSERT_EQ(qAlpha(pixel), 255) << x << "," << y;
                ASSERT_TRUE(near(pixel, qRed(pixel), qRed(pixel), qRed(pixel), 1)) << describe(pixel);
                greys.insert(qRed(pixel));
            } else if (radius > 0.95) {
                ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y << " " << describe(pixel);
            } else {
                partial += qAlpha(pixel) > 0 && qAlpha(pixel) < 255 ? 1 : 0;
            }
        }
    // Lit from the camera: bright where the surface faces it, darker toward
    // the outline, in many steps.
    EXPECT_GE(greys.size(), 40u);
    EXPECT_GE(*greys.rbegin() - *greys.begin(), 100);
    EXPECT_GE(partial, 100) << "the edges are not smoothed";
}

TEST(CliThumbnail, ThePictureIsTheFileQtsPngWriterMakes) {
    // The same pixels, resolution and encoder settings as Qt's writer, byte
    // for byte, at sizes whose rows fill the encoder's buffers differently.
    QTemporaryDir folder;
    for (const int size : {1, 37, 256}) {
        SCOPED_TRACE(size);
        const QString out = folder.path() + QString("/sample%1.png").arg(size);
        const CliRun result = runThumbnail({"-s", QString::number(size), VORLAN_EXAMPLES_DIR "/sample.obj", out});
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        const QImage image = QImage::fromData(written, "png").convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_GT(image.dotsPerMeterX(), 0);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "png").write(image));
        EXPECT_EQ(written, buffer.data());
    }
}

TEST(CliThumbnail, WithoutSurfacelessEglTheDisplayDrawsTheSamePicture) {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "this test runs on an X server";
    QTemporaryDir folder;
    const QString sample = VORLAN_EXAMPLES_DIR "/sample.obj";
    const CliRun egl = runThumbnail({"-s", "96", sample, folder.path() + "/egl.png"}, true);
    ASSERT_EQ(egl.exitCode, 0) << egl.standardError;
    // An EGL without any vendor library, as on a driver that lacks it.
    QProcessEnvironment noEgl;
    noEgl.insert("__EGL_VENDOR_LIBRARY_FILENAMES", folder.path() + "/no-such-vendor.json");
    const CliRun qt = runThumbnail({"-s", "96", sample, folder.path() + "/qt.png"}, true, noEgl);
    ASSERT_EQ(qt.exitCode, 0) << qt.standardError;
    EXPECT_EQ(readThumbnail(folder.path() + "/qt.png"), readThumbnail(folder.path() + "/egl.png"));

    // With neither, there is nothing to draw with: exit 1 and no picture.
    const CliRun none = runThumbnail({"-s", "96", sample, folder.path() + "/none.png"}, false, noEgl);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.standardError.find("EGL"), std::string::npos) << none.standardError;
    EXPECT_FALSE(QFile::exists(folder.path() + "/none.png"));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(CliThumbnail, GivesUpWithExit1AndWritesNothing) {
    QTemporaryDir folder;
    const QString bad = folder.path() + "/bad.obj";
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("v 0 0 0\nv 1 0 0\nbogus 1 2\n");
    file.close();
    // A file that starts and then never delivers the rest of its text, as on
    // a stalled network mount: a pipe whose writer (this test) stays silent.
    const QString hanging = folder.path() + "/hanging.obj";
    ASSERT_EQ(::mkfifo(QFile::encodeName(hanging).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(hanging).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "v 0 0 0\n", 8), 8);
    const QString sample = VORLAN_EXAMPLES_DIR "/sample.obj";
    struct Case {
        const char* what;
        QStringList arguments;  // OUTPUT is appended
        std::string expected;   // part of the message on standard error
    } const cases[] = {
        {"text the reader rejects", {bad}, "/bad.obj:3: "},
        {"a missing file", {folder.path() + "/missing.obj"}, "Cannot open file"},
        {"a file that never ends", {"--time-limit", "1", hanging}, "Gave up on"},
        {"a drawing that needs more memory than allowed", {"--memory-limit", "64", sample}, ""},
    };
    const QString out = folder.path() + "/thumb.png";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Under the sanitizers, which reserve terabytes of address space, the
        // program sets no memory limit: only the time limit holds there.
        if (kSanitized && !c.arguments.filter(QStringLiteral("--memory-limit")).isEmpty()) continue;
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const CliRun result = runThumbnail(c.arguments + QStringList{out});
        EXPECT_EQ(result.exitCode, 1) << result.standardError;
        EXPECT_NE(result.standardError.find(c.expected), std::string::npos) << result.standardError;
        EXPECT_FALSE(result.standardError.empty());
        // Not even a temporary file is left behind.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
        EXPECT_FALSE(QFile::exists(out));
    }

    ::close(writer);

    // A picture already there is kept as it was, not half replaced.
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier thumbnail");
    old.close();
    EXPECT_EQ(runThumbnail({bad, out}).exitCode, 1);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("an earlier thumbnail"));
}

TEST(CliThumbnail, UsageErrorsExitWith2) {
    const QStringList cases[] = {
        {"-s", "0", "a.obj", "a.png"},    {"-s", "4097", "a.obj", "a.png"}, {"-s", "big", "a.obj", "a.png"},
        {"--time-limit", "0", "a.obj", "a.png"}, {"a.obj"},                 {"a.obj", "a.png", "b.png"},
        {"--size", "64", "a.obj", "a.png"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliRun result = runThumbnail(arguments);
        EXPECT_EQ(result.exitCode, 2) << result.standardError;
        EXPECT_NE(result.standardError.find("usage: vorlan-cli thumbnail"), std::string::npos) << result.standardError;
    }
}

}  // namespace
}  // namespace vorlan::rendertest
