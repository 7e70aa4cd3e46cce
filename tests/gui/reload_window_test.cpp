// The real window reloading its model when the files change on disk, as an
// exporter rewrites them again and again: in place, replaced by a rename, the
// texture alone, a half-written file, a file that disappears, and a new open.
// Every step waits for the reload the change started (documentReloaded).
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdio.h>

#include <cmath>
#include <memory>

#include "app/application.h"
#include "app/main_window.h"
#include "tests/support/gui_support.h"
#include "tests/support/window_driver.h"
#include "preview/widget/scene_viewer.h"

using vorlan::app::MainWindow;
using Result = MainWindow::ReloadResult;
using namespace vorlan::test;

namespace {

// A triangle whose first corner is at (x, 0, 0), wearing the fixture box's picture.
QByteArray triangle(double x) {
    return "mtllib box.mtl\nv " + QByteArray::number(x) +
           " 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n";
}
// The preview's reader rejects the unknown statement: an exporter's half-written file.
const QByteArray kRejected = "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nbogus 1 2\n";

float firstX(MainWindow& window) {
    auto& objects = sceneOf(window).mesh.meshObjects();
    if (objects.count() == 0 || objects[0].positions.size() == 0) return NAN;
    return objects[0].positions[0].x;
}

// Replaces `path` in one step, as editors and exporters save: a new file
// renamed over the old one.
void replaceByRename(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".new");
    writeFile(temporary, bytes);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("cannot rename %s", qPrintable(temporary));
}

}  // namespace

class ReloadWindowTest : public QObject, public WindowFixture {
    Q_OBJECT

private:
    std::unique_ptr<QSignalSpy> m_reloads;

    MainWindow& openWindow(const QString& file) {
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            QTest::qFail("the window was never shown", __FILE__, __LINE__);
        m_window->loadObjFile(file);
        m_reloads = std::make_unique<QSignalSpy>(m_window.get(), &MainWindow::documentReloaded);
        return *m_window;
    }

    // Waits for the next reload and returns how it ended. When none comes the
    // test fails, and the result matches no expected one.
    Result nextReload() {
        const int before = m_reloads->count();
        if (!QTest::qWaitFor([&] { return m_reloads->count() > before; }, 20000)) {
            QTest::qFail("no reload came within 20 s of the change", __FILE__, __LINE__);
            return static_cast<Result>(-1);
        }
        return qvariant_cast<Result>(m_reloads->takeLast().at(0));
    }


private slots:
    void init() {
        QVERIFY(makeFolder());
        copyFixture(m_dir->path());
        writeFile(path("model.obj"), triangle(0.25));
    }

    void cleanup() {
        m_reloads.reset();
        tearDown();
    }

    // Written in place and replaced by a rename, several times over: each
    // change is read, the chosen mode is converted again, the camera stays.
    void rewriteAndRenameKeepModeAndCamera() {
        MainWindow& window = openWindow(path("model.obj"));
        QCOMPARE(firstX(window), 0.25f);
        chooseMode(window, 1);  // x becomes -y: the first corner's x is 0 in every version
        QCOMPARE(modeBox(window)->currentIndex(), 1);
        dragOnViewer(window, QPoint(100, 100), QPoint(70, 80));
        const auto camera = sceneOf(window).camera.position;
        const float focal = sceneOf(window).camera.focalLength();

        struct Step {
            const char* how;
            double x;
        } const steps[] = {{"in place", 0.5}, {"by rename", 0.75}, {"in place after the rename", 1.5},
                           {"by rename again", 2.5}};
        for (const auto& step : steps) {
            if (QByteArray(step.how).startsWith("in place"))
                writeFile(path("model.obj"), triangle(step.x));
            else
                replaceByRename(path("model.obj"), triangle(step.x));
            QCOMPARE(nextReload(), Result::Reloaded);
            QVERIFY2(window.document().outputLines().size() > 0, step.how);
            // Mode 1 maps (x, y, z) to (-y, -x, -z): the new x shows as -x in y.
            const auto& p = sceneOf(window).mesh.meshObjects()[0].positions[0];
            QCOMPARE(p.y, float(-step.x));
            QCOMPARE(window.document().sourceLines().operator[](1), QStringLiteral("v %1 0 0").arg(step.x).toStdString());
            QCOMPARE(modeBox(window)->currentIndex(), 1);
            QCOMPARE(sceneOf(window).camera.position.x, camera.x);
            QCOMPARE(sceneOf(window).camera.position.y, camera.y);
            QCOMPARE(sceneOf(window).camera.position.z, camera.z);
            QCOMPARE(sceneOf(window).camera.focalLength(), focal);
        }
    }

    // The texture picture alone changes: the model wears the new picture.
    void changedTextureIsWornAgain() {
        MainWindow& window = openWindow(path("model.obj"));
        const auto& texture = sceneOf(window).mesh.getTextureImage();
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        const QString temporary = path("new.png");
        QVERIFY(picture.save(temporary, "PNG"));
        QVERIFY(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path("box.png")).constData()) == 0);
        QCOMPARE(nextReload(), Result::Reloaded);
        const std::uint8_t* pixel = texture.pixel(0, 0);
        QCOMPARE((QList<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), (QList<int>{10, 200, 30, 255}));

        // And once more in place.
        picture.fill(QColor(200, 20, 40));
        QVERIFY(picture.save(path("box.png"), "PNG"));
        QCOMPARE(nextReload(), Result::Reloaded);
        pixel = sceneOf(window).mesh.getTextureImage().pixel(0, 0);
        QCOMPARE((QList<int>{pixel[0], pixel[1], pixel[2]}), (QList<int>{200, 20, 40}));
    }

    // A half-written file keeps the last good model on screen; its error is
    // shown once, and again only after a reload has worked in between.
    void brokenFileKeepsTheLastGoodModel() {
        MainWindow& window = openWindow(path("model.obj"));
        ModalWatcher watcher;
        const auto shownBefore = window.document().sourceLines().size();

        writeFile(path("model.obj"), kRejected);
        QCOMPARE(nextReload(), Result::Failed);
        QTRY_COMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QStringLiteral("VORLAN"));
        QCOMPARE(watcher.boxes[0].text, QStringLiteral("Unsupported Command 'BOGUS'"));  // the reader's own message
        QCOMPARE(firstX(window), 0.25f);
        QCOMPARE(window.document().sourceLines().size(), shownBefore);
        QVERIFY(window.isEnabled());

        replaceByRename(path("model.obj"), kRejected + "bogus 3 4\n");
        QCOMPARE(nextReload(), Result::Failed);
        QCOMPARE(firstX(window), 0.25f);

        writeFile(path("model.obj"), triangle(3));
        QCOMPARE(nextReload(), Result::Reloaded);
        QCOMPARE(firstX(window), 3.0f);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));  // the second failure was not shown

        writeFile(path("model.obj"), kRejected);
        QCOMPARE(nextReload(), Result::Failed);
        QTRY_COMPARE(watcher.boxes.size(), std::size_t(2));
        QCOMPARE(firstX(window), 3.0f);
    }

    // A file that disappears leaves the model; when it comes back it is read.
    void vanishedFileLeavesTheModel() {
        MainWindow& window = openWindow(path("model.obj"));
        ModalWatcher watcher;
        QVERIFY(QFile::remove(path("model.obj")));
        QCOMPARE(nextReload(), Result::FileMissing);
        QCOMPARE(firstX(window), 0.25f);

        writeFile(path("model.obj"), triangle(4));
        QCOMPARE(nextReload(), Result::Reloaded);
        QCOMPARE(firstX(window), 4.0f);
        QVERIFY(watcher.boxes.empty());
    }

    // A new open watches the new document's files, and puts the mode back to
    // "None" as the user's open always does.
    void newOpenWatchesTheNewFiles() {
        MainWindow& window = openWindow(path("model.obj"));
        chooseMode(window, 1);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("other")));
        copyFixture(path("other"));
        writeFile(path("other/other.obj"), triangle(5));

        window.loadObjFile(path("other/other.obj"));
        QCOMPARE(modeBox(window)->currentIndex(), 0);
        QCOMPARE(window.watchedFiles(),
                 (QStringList{path("other/other.obj"), path("other/box.mtl"), path("other/box.png")}));
        writeFile(path("other/other.obj"), triangle(6));
        QCOMPARE(nextReload(), Result::Reloaded);
        QCOMPARE(firstX(window), 6.0f);
        QVERIFY(window.document().outputLines().empty());  // no mode was chosen for this document
    }
};

int main(int argc, char** argv) { return runWindowTest<ReloadWindowTest>(argc, argv); }

#include "reload_window_test.moc"
