// The viewer widget: what it draws as the scene changes (texture before and
// after, a rejected document, an oversized texture, a new context, a mesh
// that cannot be drawn), its repaint on change, and its mouse and wheel events.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <string>

#include "convert/error.h"
#include "convert/stream.h"
#include "model/obj_reader.h"
#include "model/mesh.h"
#include "preview/document/obj_document.h"
#include "preview/render/offscreen.h"
#include "preview/document/scene.h"
#include "preview/pictures/picture_decoders.h"
#include "preview/widget/scene_viewer.h"
#include "render_support.h"
#include "tests/support/posted_events.h"

namespace vorlan::rendertest {
namespace {

using preview::TextureImage;
using preview::Scene;
using preview::SceneViewer;
using test::handlePostedEvents;

void load(Scene& scene, const std::string& text) {
    MemoryStream stream;
    stream.write(text.data(), text.size());
    stream.setPosition(0);
    scene.mesh.loadMeshFromStream("dummy.obj", stream);
}

TextureImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    TextureImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4)};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = a;
    }
    return image;
}

class Viewer : public testing::Test {
protected:
    // A document's scene: what a test reads into it, or what the document opens.
    preview::ObjDocument m_document{preview::pictureDecoders()};
    Scene& m_scene = m_document.scene();
    std::unique_ptr<SceneViewer> m_viewer;

    void show() {
        m_viewer = std::make_unique<SceneViewer>(m_scene);
        m_viewer->resize(378, 355);
        m_viewer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_viewer.get()));
    }
    QImage grab() { return m_viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(Viewer, LitMaterialBeforeTheFirstTextureAndWithAnEmptyOne) {
    const double a = 70 * M_PI / 180;
    load(m_scene, facingQuad(float(std::sin(a)), 0, float(std::cos(a))));
    const double lit = (litWhite(-0.5, -0.5, 0, std::sin(a), 0, std::cos(a)) +
                        litWhite(0.5, 0.5, 0, std::sin(a), 0, std::cos(a))) / 2;
    const int grey = int(std::lround(lit * 255));
    ASSERT_NO_FATAL_FAILURE(show());

    struct Step {
        const char* what;
        std::optional<TextureImage> texture;
        int r, g, b;
    } const steps[] = {
        {"before any texture", std::nullopt, grey, grey, grey},
        {"opaque red", solid(2, 2, 255, 0, 0, 255), 255, 0, 0},
        {"0 x 0", TextureImage{}, grey, grey, grey},
        {"opaque blue after the empty one", solid(3, 1, 0, 0, 255, 255), 0, 0, 255},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.texture) m_scene.mesh.setTextureImage(*step.texture);
        const QRgb pixel = grab().pixel(192, 174);
        EXPECT_TRUE(near(pixel, step.r, step.g, step.b, 2)) << describe(pixel);
    }
}

TEST_F(Viewer, RejectedDocumentKeepsThePreviousDrawing) {
    load(m_scene, facingQuad());
    ASSERT_NO_FATAL_FAILURE(show());
    m_scene.mesh.setTextureImage(solid(1, 1, 255, 255, 255, 255));
    EXPECT_TRUE(near(grab().pixel(150, 150), 255, 255, 255));

    // The reader stops at the second line; the mesh holds a partial object
    // but no structure change is announced.
    EXPECT_THROW(load(m_scene, "v 0 0 0\nbogus 1 2 3\n"), model::ObjFileError);
    EXPECT_TRUE(near(grab().pixel(150, 150), 255, 255, 255));

    load(m_scene, "# empty\n");
    EXPECT_EQ(grab().pixel(150, 150), kBackground);
}

TEST_F(Viewer, TextureAboveTheLargestSideIsScaledDown) {
    // 20000 texels across (llvmpipe takes at most 16384): left half red, right
    // half blue. Uploaded unscaled it would be incomplete and sample black.
    TextureImage wide{20000, 2, {}};
    wide.pixels.resize(std::size_t(20000) * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 20000; ++x) {
            std::uint8_t* p = wide.pixels.data() + (std::size_t(y) * 20000 + std::size_t(x)) * 4;
            p[0] = x < 10000 ? 255 : 0;
            p[2] = x < 10000 ? 0 : 255;
            p[3] = 255;
        }
    load(m_scene, facingQuad());
    m_scene.mesh.setTextureImage(wide);
    ASSERT_NO_FATAL_FAILURE(show());
    const QImage image = grab();
    EXPECT_TRUE(near(image.pixel(150, 150), 255, 0, 0, 2)) << describe(image.pixel(150, 150));
    EXPECT_TRUE(near(image.pixel(230, 210), 0, 0, 255, 2)) << describe(image.pixel(230, 210));
}

TEST_F(Viewer, RepaintsWhenTheSceneChanges) {
    load(m_scene, facingQuad());
    ASSERT_NO_FATAL_FAILURE(show());
    QSignalSpy frames(m_viewer.get(), &QOpenGLWidget::frameSwapped);
    // Every frame already asked for is drawn before each change, so a frame
    // counted after it is one that the change asked for. (Qt Test's QTRY
    // macros report nothing to GoogleTest, hence qWaitFor.)
    ASSERT_TRUE(handlePostedEvents());
    frames.clear();
    m_scene.camera.orbitCamera(10, 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.count() > 0; }));
    ASSERT_TRUE(handlePostedEvents());
    frames.clear();
    m_scene.camera.setFocalLength(80);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames.count() > 0; }));
}

TEST_F(Viewer, DrawsAgainAfterItsContextIsReplaced) {
    // Moving the widget into another window replaces its OpenGL context: the
    // renderer's objects go with the old one and are made anew, from a mesh
    // read into the scene as from a document's, which the first drawing took
    // apart and the document reads again from its text.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("quad.obj"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(facingQuad()));
    }
    for (const bool fromDocument : {false, true}) {
        SCOPED_TRACE(fromDocument ? "a document's mesh" : "a mesh read into the scene");
        if (fromDocument) {
            m_document.open(QFile::encodeName(file).toStdString());
        } else {
            load(m_scene, facingQuad());
        }
        m_scene.mesh.setTextureImage(solid(1, 1, 0, 255, 0, 255));
        ASSERT_NO_FATAL_FAILURE(show());
        EXPECT_TRUE(near(grab().pixel(150, 150), 0, 255, 0));
        EXPECT_EQ(m_scene.mesh.meshObjectsTaken(), fromDocument);

        QWidget first, second;
        m_viewer->setParent(&first);
        first.resize(378, 355);
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        m_viewer->setParent(&second);
        m_viewer->resize(378, 355);
        m_viewer->show();
        second.resize(378, 355);
        second.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
        EXPECT_TRUE(near(grab().pixel(150, 150), 0, 255, 0)) << describe(grab().pixel(150, 150));
        EXPECT_EQ(m_scene.mesh.meshObjectsTaken(), fromDocument);
        m_viewer->setParent(nullptr);
    }
}

// Loads a quad whose face group then lacks a normal index: the reader never
// builds such a group, so the drawing's consistency check is reached only so.
void loadUndrawable(Scene& scene) {
    load(scene, facingQuad());
    auto& group = static_cast<model::NormalTexFaceGroup&>(scene.mesh.meshObjects()[0].faceGroups[0]);
    group.normalIndices.resize(group.normalIndices.size() - 1);
}

// The model's consistency error, followed by its source location.
const std::string kUndrawable = "Number of Vertices does not match number of Normals or Texture coordinates. (";

TEST_F(Viewer, MeshThatCannotBeDrawnIsReportedOnceAndShowsNothing) {
    load(m_scene, facingQuad());
    ASSERT_NO_FATAL_FAILURE(show());
    QSignalSpy failures(m_viewer.get(), &SceneViewer::previewFailed);
    EXPECT_NE(grab().pixel(150, 150), kBackground);

    loadUndrawable(m_scene);
    EXPECT_EQ(grab().pixel(150, 150), kBackground);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures[0][0].toString().toStdString().rfind(kUndrawable, 0), 0u) << failures[0][0].toString().toStdString();

    // Drawing the same mesh again (a camera move) says nothing new.
    m_scene.camera.orbitCamera(5, 5);
    EXPECT_EQ(grab().pixel(150, 150), kBackground);
    EXPECT_EQ(failures.count(), 1);

    // Another mesh that fails is reported again; a good one draws again.
    loadUndrawable(m_scene);
    grab();
    EXPECT_EQ(failures.count(), 2);
    load(m_scene, facingQuad());
    EXPECT_NE(grab().pixel(150, 150), kBackground);
    EXPECT_EQ(failures.count(), 2);
}

TEST(OffscreenRender, MeshThatCannotBeDrawnFailsWithItsError) {
    for (const auto backend : {preview::OffscreenBackend::Qt, preview::OffscreenBackend::Egl}) {
        SCOPED_TRACE(backend == preview::OffscreenBackend::Qt ? "qt" : "egl");
        Scene scene;
        loadUndrawable(scene);
        try {
            preview::renderSceneOffscreen(scene, 64, 64, backend);
            ADD_FAILURE() << "no error";
        } catch (const vorlan::Error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(kUndrawable, 0), 0u) << error.what();
        }
    }
}

TEST(ViewerEvents, MouseInClientCoordinatesAndWheelLeftToTheWindow) {
    Scene scene;
    QWidget window;
    window.resize(400, 420);
    auto* viewer = new SceneViewer(scene, &window);
    viewer->setGeometry(0, 39, 400, 381);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy downs(viewer, &SceneViewer::mouseDown);
    QSignalSpy moves(viewer, &SceneViewer::mouseMove);
    QTest::mousePress(viewer, Qt::RightButton, Qt::ShiftModifier, QPoint(30, 40));
    QTest::mouseRelease(viewer, Qt::RightButton, Qt::ShiftModifier, QPoint(30, 40));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(downs[0][2].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(downs[0][3].toInt(), 30);
    EXPECT_EQ(downs[0][4].toInt(), 40);

    // A drag with the left button, also beyond the viewer's client area.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), viewer->mapToGlobal(QPointF(100, 100)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewer, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(-20, 500), viewer->mapToGlobal(QPointF(-20, 500)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewer, &move);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::LeftButton));
    EXPECT_EQ(moves[0][2].toInt(), -20);
    EXPECT_EQ(moves[0][3].toInt(), 500);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-20, 500), viewer->mapToGlobal(QPointF(-20, 500)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewer, &release);

    // The viewer leaves the wheel unhandled, so Qt passes a real wheel turn on
    // to the window (a synthesized one stops at its receiver either way).
    QWheelEvent wheel(QPointF(50, 50), viewer->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    wheel.setAccepted(true);
    QApplication::sendEvent(viewer, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
}

}  // namespace
}  // namespace vorlan::rendertest
