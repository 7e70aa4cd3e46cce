// The real window when its preview cannot draw: Mesa is told to offer an
// OpenGL version below what the renderer needs, in a child process of this
// test (the override must be in place before the first context is made).
// The error box names the reason once, and opening, converting and saving
// still work.
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/application.h"
#include "tests/support/gui_support.h"
#include "tests/support/window_driver.h"
#include "preview/widget/scene_viewer.h"
#include "app/about_box.h"
#include "app/main_window.h"

using vorlan::app::MainWindow;
using namespace vorlan::test;

namespace {

// Set in the child to the data row it runs.
constexpr char kChildRow[] = "VORLAN_RENDERER_FAILURE_ROW";
// Mesa overrides the child must not inherit: only its own row's one counts.
const char* const kOverrides[] = {"MESA_GL_VERSION_OVERRIDE", "MESA_GLSL_VERSION_OVERRIDE"};

}  // namespace

class RendererFailureTest : public QObject {
    Q_OBJECT

private slots:
    void reportedOnceAndTheWindowStaysUsable_data() {
        QTest::addColumn<QString>("version");
        // Just below the version asked for, one without profiles, one before OpenGL 3.
        QTest::newRow("OpenGL 3.2") << "3.2";
        QTest::newRow("OpenGL 3.0") << "3.0";
        QTest::newRow("OpenGL 2.1") << "2.1";
    }

    void reportedOnceAndTheWindowStaysUsable() {
        QFETCH(QString, version);
        if (qEnvironmentVariable(kChildRow) != QLatin1String(QTest::currentDataTag())) {
            runRowInChild(version);
            return;
        }

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : {"model.obj", "lib.mtl", "tex.png"})
            QVERIFY(QFile::copy(QStringLiteral(VORLAN_TEST_DATA "/info/textured/") + QLatin1String(name),
                                dir.filePath(QLatin1String(name))));

        ModalWatcher watcher;
        const QString savedName = dir.filePath(QStringLiteral("converted"));
        watcher.onOtherModal = [&savedName](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return static_cast<void>(qobject_cast<QDialog*>(modal)->reject());
            typeFileName(*dialog, savedName);
        };

        MainWindow window;
        vorlan::app::AboutBox about(&window);
        window.setAboutBox(&about);
        QSignalSpy frames(viewerOf(window), &QOpenGLWidget::frameSwapped);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
        const SeenBox& box = watcher.boxes[0];
        QCOMPARE(box.title, QStringLiteral("VORLAN"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        const QString reason = QStringLiteral("The preview needs OpenGL 3.3; the OpenGL context offers %1").arg(version);
        QVERIFY2(box.text.startsWith(reason), qPrintable(box.text));
        QVERIFY(viewerOf(window)->renderer() == nullptr);
        QCOMPARE(viewerOf(window)->grabFramebuffer().pixel(10, 10), qRgb(128, 128, 128));

        // Open: the document, the preview mesh and the texture, and the viewer
        // paints again without a second box.
        frames.clear();
        window.loadObjFile(dir.filePath(QStringLiteral("model.obj")));
        QVERIFY(window.isEnabled());
        const std::size_t lines = lineCount(readFile(dir.filePath(QStringLiteral("model.obj"))));
        QCOMPARE(window.document().sourceLines().size(), lines);
        QCOMPARE(sceneOf(window).mesh.meshObjects()[0].positions.size(), std::size_t{3});
        QCOMPARE(sceneOf(window).mesh.getTextureImage().width, QImage(dir.filePath(QStringLiteral("tex.png"))).width());
        QTRY_VERIFY(frames.count() > 0);

        // Convert with the keyboard, as a user chooses a mode.
        modeBox(window)->setFocus();
        QTest::keyClick(modeBox(window), Qt::Key_Down);
        QTRY_VERIFY(actionOf(window, "saveAction")->isEnabled());
        QCOMPARE(window.document().outputLines().size(), lines);

        // Save, through the dialog.
        QTest::mouseClick(saveButton(window), Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(savedName + QStringLiteral(".obj")));
        QTRY_VERIFY(readFile(savedName + QStringLiteral(".obj")).startsWith("mtllib lib.mtl\r\nv "));

        QCoreApplication::processEvents();
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
    }

private:
    // Runs this test's current row in a child process whose environment makes
    // Mesa offer too little, and fails with the child's output if it fails.
    static void runRowInChild(const QString& version) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : kOverrides) environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("MESA_GL_VERSION_OVERRIDE"), version);
        environment.insert(QLatin1String(kChildRow), QLatin1String(QTest::currentDataTag()));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("%1:%2").arg(QLatin1String(QTest::currentTestFunction()),
                                                 QLatin1String(QTest::currentDataTag()))});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The child ran the row and passed it.
        QVERIFY2(output.contains("Totals: 3 passed, 0 failed"), output.constData());
    }
};

int main(int argc, char** argv) { return runWindowTest<RendererFailureTest>(argc, argv); }

#include "renderer_failure_test.moc"
