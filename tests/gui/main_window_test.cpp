// The real main window under Xvfb, driven as a user drives it: opening from the
// command line, the dialog and drops; choosing modes; saving; errors; camera.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

#include "app/application.h"
#include "convert/text.h"
#include "app/dropfiles/drop_target.h"
#include "tests/support/gui_support.h"
#include "tests/support/window_driver.h"
#include "preview/document/camera_math.h"
#include "preview/widget/scene_viewer.h"
#include "app/about_box.h"
#include "app/main_window.h"

using vorlan::app::MainWindow;
using namespace vorlan::test;

namespace {

// It names no material library, so an open of it ends with the plain white picture 512 wide, and
// its first vertex lies at x = 0. Tests rely on both, so a change here has to keep them.
const QByteArray kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";
// The preview's reader rejects the unknown statement; the converter does not care.
const QByteArray kRejected = "v 0 0 0\nv 1 0 0\nv 0 1 0\nbogus 1 2\nf 1 2 3\n";

// The first position of the preview mesh, or NaNs when it has none.
vorlan::preview::Vector3 firstMeshPosition(MainWindow& window) {
    // The list may hold no object, and an object may hold no positions, so both are tested before
    // either is indexed. NaN is returned instead of zeros because kTriangle starts at x = 0: a
    // zero default would let the check of that coordinate pass on an empty mesh.
    auto& objects = sceneOf(window).mesh.meshObjects();
    if (objects.count() == 0 || objects[0].positions.size() == 0) return {NAN, NAN, NAN};
    const auto& v = objects[0].positions[0];
    return {v.x, v.y, v.z};
}

// What an open of the fixture model reads: its lines and its picture's width.
std::size_t modelLineCount() { return lineCount(readFile(fixturePath(kModel))); }
int modelPictureWidth() { return QImage(fixturePath(QStringLiteral("box.png"))).width(); }

// Sums over all mesh objects, so 0 means that nothing at all was built, whether the list is empty
// or its objects have no positions.
std::size_t meshPositionCount(MainWindow& window) {
    auto& objects = sceneOf(window).mesh.meshObjects();
    std::size_t count = 0;
    for (std::size_t i = 0; i < objects.count(); ++i) count += objects[i].positions.size();
    return count;
}

}  // namespace

// Each private slot except init and cleanup is one test, which QtTest finds through moc and runs
// between those two. A test makes its own window with showWindow, acts on it through menu actions,
// keys, mouse or drops, and then compares the document's lines, the preview scene and the state of
// the controls. A ModalWatcher has to exist before the action that raises a dialog or box, since
// most checks read its records straight after the action. QObject stays the first base class
// because moc requires it.
class MainWindowTest : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    // QtTest calls this before every test. The folder has to exist before the fixture is copied
    // into it, and a failed QVERIFY leaves here at once, so the copy never runs without a folder.
    void init() {
        QVERIFY(makeFolder());
        copyFixture(m_dir->path());
    }

    // QtTest calls this after a failed test too. A failing check returns from the middle of a
    // test, so tear-down written at a test's end would be skipped.
    void cleanup() { tearDown(); }

    void windowDesignAndResizeRules() {
        MainWindow& window = showWindow();
        QCOMPARE(window.windowTitle(), QStringLiteral("VORLAN"));
        // The numbers fit together: the viewer starts at 39 and is 355 high, which reaches the
        // bottom at 394, and the button ends at 295 + 75 = 370, 8 short of the right edge at 378.
        QCOMPARE(window.centralWidget()->size(), QSize(378, 394));
        QCOMPARE(modeBox(window)->geometry(), QRect(8, 8, 213, 21));
        QCOMPARE(saveButton(window)->geometry(), QRect(295, 6, 75, 25));
        QCOMPARE(viewerOf(window)->geometry(), QRect(0, 39, 378, 355));
        QCOMPARE(saveButton(window)->text(), QStringLiteral("Save ..."));
        QVERIFY(!window.windowIcon().isNull());

        // Growing by 100 x 50 shows the anchoring. The button keeps its distance to the right edge
        // and moves from 295 to 395, the viewer takes the whole growth and becomes 478 x 405, and
        // the selector stays as it was.
        window.resize(window.width() + 100, window.height() + 50);
        QTRY_COMPARE(window.centralWidget()->size(), QSize(478, 444));
        QCOMPARE(modeBox(window)->geometry(), QRect(8, 8, 213, 21));
        QCOMPARE(saveButton(window)->geometry(), QRect(395, 6, 75, 25));
        QCOMPARE(viewerOf(window)->geometry(), QRect(0, 39, 478, 405));

        // Other tests choose modes by index, so the order matters as well as the captions. Index 0
        // is the state that an open goes back to.
        QStringList modes;
        for (int i = 0; i < modeBox(window)->count(); ++i) modes.append(modeBox(window)->itemText(i));
        QCOMPARE(modes.size(), 8);
        QCOMPARE(modes.first(), QStringLiteral("None"));
        QCOMPARE(modes.last(), QStringLiteral("Left Hand coordinate -> KELDRY 5.0"));
        QVERIFY(!modeBox(window)->isEditable());
        QCOMPARE(modeBox(window)->currentIndex(), 0);

        QCOMPARE(menuCaptions(menuOf(window, "fileMenu")),
                 (QStringList{"Load ...", "Save ...", "Open Sculpt Map ...", "Export Sculpt Map ...", "-", "Exit"}));
        QCOMPARE(menuCaptions(menuOf(window, "helpMenu")), (QStringList{"About ..."}));
        QCOMPARE(menuOf(window, "fileMenu")->title(), QStringLiteral("File"));
        QCOMPARE(menuOf(window, "helpMenu")->title(), QStringLiteral("Help"));
        for (QMenu* menu : {menuOf(window, "fileMenu"), menuOf(window, "helpMenu")})
            for (QAction* item : menu->actions()) QVERIFY2(item->shortcut().isEmpty(), qPrintable(item->text()));

        // The two dialogs differ in the letter case of their filters and suffixes, and the
        // comparison is exact, so they cannot share one set of strings.
        QCOMPARE(dialogOf(window, "openDialog")->nameFilters(), QStringList{QStringLiteral("OBJ file (*.obj)")});
        QCOMPARE(dialogOf(window, "openDialog")->defaultSuffix(), QStringLiteral("OBJ"));
        QCOMPARE(dialogOf(window, "saveDialog")->nameFilters(), QStringList{QStringLiteral("OBJ File (*.OBJ)")});
        QCOMPARE(dialogOf(window, "saveDialog")->defaultSuffix(), QStringLiteral("obj"));

        // The selector comes before the button in the tab order (Save enabled first).
        window.loadObjFile(path(kModel));
        chooseMode(window, 1);
        // Qt's Tab order passes over disabled widgets, so the key pressed below could not reach
        // the button before this holds.
        QTRY_VERIFY(saveButton(window)->isEnabled());
        modeBox(window)->setFocus();
        QTRY_VERIFY(modeBox(window)->hasFocus());
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(saveButton(window)->hasFocus());
    }

    void commandLineOpenOfBareNameFindsTheTexture() {
        // A bare name, typed in the model's folder.
        const QString previous = QDir::currentPath();
        // The current folder belongs to the whole process. It is put back right after the window
        // is shown and before any check, because a failing check returns at once and would leave
        // later tests in this folder.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        ModalWatcher watcher;
        MainWindow& window = showWindow({kModel});
        QDir::setCurrent(previous);

        QVERIFY(watcher.boxes.empty());
        QVERIFY(window.isEnabled());
        QCOMPARE(window.document().sourceLines().size(), modelLineCount());
        const auto& texture = sceneOf(window).mesh.getTextureImage();
        // The texture was found although the file was given without a folder, so names inside the
        // model were looked up from the folder that was current at the open.
        QVERIFY(sceneOf(window).mesh.hasTextureImage());
        // The model's picture, not the plain white 512 x 512 of a missing library.
        const QImage picture(fixturePath(QStringLiteral("box.png")));
        QCOMPARE(texture.width, picture.width());
        QCOMPARE(texture.height, picture.height());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(viewerOf(window)));
        QVERIFY(!actionOf(window, "saveAction")->isEnabled());
    }

    void commandLineOpenOfMissingFileDoesNothing() {
        ModalWatcher watcher;
        MainWindow& window = showWindow({path(QStringLiteral("missing.obj"))});
        // The show handler ends by focusing the preview, after the open.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(viewerOf(window)));
        // Handles what is still queued, so that an error box raised late would be recorded before
        // the checks below say there was none.
        QVERIFY(handlePostedEvents());
        QVERIFY(watcher.boxes.empty());
        QVERIFY(window.isEnabled());
        QVERIFY(window.document().sourceLines().empty());
        QVERIFY(!sceneOf(window).mesh.hasTextureImage());
    }

    void commandLineOpenErrorDoesNotStopStartUp() {
        writeFile(path(QStringLiteral("rejected.obj")), kRejected);
        ModalWatcher watcher;
        // The box may come up while showWindow is still running and the local reference does not
        // exist yet. The probe therefore goes through m_window and tests it for null, and a
        // missing window is recorded as false.
        watcher.probe = [this] { return std::vector<bool>{m_window && m_window->isEnabled()}; };
        MainWindow& window = showWindow({path(QStringLiteral("rejected.obj"))});
        QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].title, QStringLiteral("VORLAN"));
        // The file says "bogus" in small letters, while the message gives the statement in
        // capitals.
        QVERIFY2(watcher.boxes[0].text.contains(QStringLiteral("Unsupported Command 'BOGUS'")),
                 qPrintable(watcher.boxes[0].text));
        QCOMPARE(watcher.boxes[0].probes, std::vector<bool>{true});
        QVERIFY(window.isVisible());
        QVERIFY(window.isEnabled());
        // The source document is the new one; the texture steps did not run.
        QCOMPARE(window.document().sourceLines().size(), lineCount(kRejected));
        // kRejected names no material library either, and an open that succeeds would then have
        // made a white picture, as it does for kTriangle. Having no picture at all shows that the
        // open stopped at the mesh.
        QVERIFY(!sceneOf(window).mesh.hasTextureImage());
    }

    void openThroughTheDialog() {
        MainWindow& window = showWindow();
        ModalWatcher watcher;
        QString filterSeen;
        // The answer is prepared before the trigger because the checks after it do not wait: the
        // dialog has to be answered while trigger is still running.
        watcher.answerFileDialogs(path(kModel), &filterSeen);
        actionOf(window, "loadAction")->trigger();
        QCOMPARE(filterSeen, QStringLiteral("OBJ file (*.obj)"));
        QVERIFY(watcher.boxes.empty());
        QCOMPARE(window.document().sourceLines().size(), modelLineCount());
        QCOMPARE(sceneOf(window).mesh.getTextureImage().width, modelPictureWidth());
        QVERIFY(window.isEnabled());
    }

    void openResetsTheModeAndDisablesSave() {
        MainWindow& window = showWindow();
        window.loadObjFile(path(kModel));
        // Gives the next open something to undo: an index other than 0, output lines and an
        // enabled Save.
        chooseMode(window, 3);
        QTRY_VERIFY(actionOf(window, "saveAction")->isEnabled());
        QCOMPARE(modeBox(window)->currentIndex(), 3);

        writeFile(path(QStringLiteral("triangle.txt")), kTriangle);  // any extension opens
        // The open lets pending events run once with the whole window disabled.
        std::vector<bool> enabledDuringOpen;
        // The timer can fire only when the open itself handles events. If it never did, the vector
        // would stay empty and the comparison would fail. The selector reads as disabled because
        // Qt counts a child of a disabled window as disabled.
        QTimer::singleShot(0, &window, [&] { enabledDuringOpen = {window.isEnabled(), modeBox(window)->isEnabled()}; });
        window.loadObjFile(path(QStringLiteral("triangle.txt")));
        QCOMPARE(enabledDuringOpen, (std::vector<bool>{false, false}));
        QVERIFY(window.isEnabled());
        QCOMPARE(modeBox(window)->currentIndex(), 0);
        QVERIFY(window.document().outputLines().empty());
        // Waits because the state of Save may follow the open only after further events. The two
        // checks after it can then be immediate, and they show that the button and the action
        // agree.
        QTRY_VERIFY(!actionOf(window, "saveAction")->isEnabled());
        QVERIFY(!saveButton(window)->isEnabled());
        QVERIFY(!actionOf(window, "saveAction")->isEnabled());
        QCOMPARE(window.document().sourceLines().size(), lineCount(kTriangle));
        const auto first = firstMeshPosition(window);
        QCOMPARE(first.x, 0.0f);
        // No material library: the planes were made plain white.
        QCOMPARE(sceneOf(window).mesh.getTextureImage().width, 512);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(viewerOf(window)));
    }

    void choosingModeConvertsAndEnablesSave() {
        MainWindow& window = showWindow();
        window.loadObjFile(path(kModel));
        // This is a copy, not a reference into the mesh, so it still holds the old position after
        // the conversion has rebuilt the preview.
        const auto loaded = firstMeshPosition(window);

        // A selection by the program runs no conversion.
        modeBox(window)->setCurrentIndex(4);
        // A conversion that the selection had merely queued would run here, so the empty output
        // below means that none was started.
        QVERIFY(handlePostedEvents());
        QVERIFY(window.document().outputLines().empty());
        QVERIFY(!actionOf(window, "saveAction")->isEnabled());

        // The conversion lets pending events run once with only the selector disabled.
        std::vector<bool> enabledDuringConversion;
        // Here the window must stay enabled while the selector is not, unlike an open, which
        // disables the whole window. The expected pair is {true, false}, and an unfilled vector
        // fails as well.
        QTimer::singleShot(0, &window, [&] {
            enabledDuringConversion = {window.isEnabled(), modeBox(window)->isEnabled()};
        });
        chooseMode(window, 1);
        QCOMPARE(enabledDuringConversion, (std::vector<bool>{true, false}));
        QCOMPARE(modeBox(window)->currentIndex(), 1);
        // The conversion works line for line, so both texts have the same number of lines.
        QCOMPARE(window.document().outputLines().size(), window.document().sourceLines().size());
        QTRY_VERIFY(actionOf(window, "saveAction")->isEnabled());
        QVERIFY(saveButton(window)->isEnabled());
        QVERIFY(actionOf(window, "saveAction")->isEnabled());
        QVERIFY(modeBox(window)->isEnabled());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(viewerOf(window)));

        // The preview shows the converted text: its first position is the one
        // the first converted `v` line says.
        std::size_t line = 0;
        while (!window.document().outputLines()[line].starts_with("v ")) ++line;
        // The blank in "v " keeps `vt` and `vn` lines out of the search, which relies on the
        // output having at least one `v` line. Field 0 is the `v` itself, so x, y and z are fields
        // 1 to 3.
        const auto fields = vorlan::splitFields(window.document().outputLines()[line]);
        const auto shown = firstMeshPosition(window);
        QCOMPARE(shown.x, std::stof(fields[1]));
        QCOMPARE(shown.y, std::stof(fields[2]));
        QCOMPARE(shown.z, std::stof(fields[3]));
        // Mode 1 has to move the first vertex in at least one coordinate. Without this check, a
        // preview still showing the unconverted model would pass if the output were unconverted
        // too.
        QVERIFY(shown.x != loaded.x || shown.y != loaded.y || shown.z != loaded.z);

        // Choosing "None" after another mode is a conversion too.
        chooseMode(window, 0);
        QCOMPARE(window.document().outputLines().size(), window.document().sourceLines().size());
        QTRY_VERIFY(actionOf(window, "saveAction")->isEnabled());
    }

    void choosingModeBeforeAnyOpenLeavesSaveDisabled() {
        ModalWatcher watcher;
        MainWindow& window = showWindow();
        chooseMode(window, 2);
        QCOMPARE(modeBox(window)->currentIndex(), 2);  // the key reached the selector
        QVERIFY(handlePostedEvents());
        QVERIFY(watcher.boxes.empty());
        QVERIFY(window.document().outputLines().empty());
        QVERIFY(!actionOf(window, "saveAction")->isEnabled());
        QVERIFY(!saveButton(window)->isEnabled());
        // With no source text the choice is accepted by the selector but builds nothing: no
        // output, no mesh and no error box.
        QCOMPARE(meshPositionCount(window), std::size_t{0});
    }

    void saveWritesTheConversionAsObj() {
        struct Case {
            const char* chosen;
            const char* written;
        };
        // The extension of the chosen name is replaced by a small-letter ".obj", whatever it was:
        // "model.txt" becomes "model.obj", and "MODEL.OBJ" becomes "MODEL.obj" with the stem's
        // capitals kept.
        const Case cases[] = {
            {"model.txt", "model.obj"},
            {"MODEL.OBJ", "MODEL.obj"},
            {"plain", "plain.obj"},  // the dialog's default suffix gives it ".obj"
        };
        MainWindow& window = showWindow();
        window.loadObjFile(path(kModel));
        chooseMode(window, 2);
        QTRY_VERIFY(saveButton(window)->isEnabled());

        // The command line tool makes the reference from the same model. Its mode number 2 is the
        // selector's index 2, so the window's file must match the tool's byte for byte.
        QProcess cli;
        cli.start(QStringLiteral(VORLAN_CLI),
                  {"convert", "--mode", "2", path(kModel), "-o", path(QStringLiteral("cli.obj"))});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        const QByteArray expected = readFile(path(QStringLiteral("cli.obj")));
        // An empty reference could match a save that wrote nothing, and all three cases would pass
        // without proof.
        QVERIFY(!expected.isEmpty());

        for (const Case& c : cases) {
            // The previous save's dialog has gone and the button is usable again.
            QTRY_VERIFY(!QApplication::activeModalWidget() && saveButton(window)->isEnabled());
            // A new watcher for each case, so the prepared answer and the recorded boxes belong to
            // this one save.
            ModalWatcher watcher;
            watcher.answerFileDialogs(path(QString::fromLatin1(c.chosen)));
            QTest::mouseClick(saveButton(window), Qt::LeftButton);
            QVERIFY2(watcher.boxes.empty(), c.chosen);
            // No file may appear under the chosen name: after choosing "model.txt" only
            // "model.obj" exists. The second half is for a case whose two names are equal. None of
            // the three is, since the comparison heeds letter case.
            QVERIFY2(!QFile::exists(path(QString::fromLatin1(c.chosen))) || QLatin1String(c.chosen) == QLatin1String(c.written),
                     c.chosen);
            QVERIFY2(readFile(path(QString::fromLatin1(c.written))) == expected, c.written);
        }
    }

    void saveErrorIsReportedAndChangesNothing() {
        MainWindow& window = showWindow();
        window.loadObjFile(path(kModel));
        chooseMode(window, 1);
        QTRY_VERIFY(actionOf(window, "saveAction")->isEnabled());
        // A folder stands where the file should go: it cannot be replaced.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("taken.obj")));
        ModalWatcher watcher;
        // The chosen name itself is free. Only after its extension is changed does "taken.txt"
        // become "taken.obj" and meet the folder.
        watcher.answerFileDialogs(path(QStringLiteral("taken.txt")));
        actionOf(window, "saveAction")->trigger();
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].title, QStringLiteral("VORLAN"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(watcher.boxes[0].text.startsWith(QStringLiteral("Cannot create file")), qPrintable(watcher.boxes[0].text));
        QVERIFY(QFileInfo(path(QStringLiteral("taken.obj"))).isDir());
        // Save stays enabled because the conversion is still held, so the user can try again under
        // another name.
        QVERIFY(actionOf(window, "saveAction")->isEnabled());
    }

    void errorsOfCommandsShowTheBoxWithEverythingEnabled() {
        writeFile(path(QStringLiteral("rejected.obj")), kRejected);
        MainWindow& window = showWindow();
        ModalWatcher watcher;
        // The window is already shown when this probe is set, so m_window needs no null test here.
        // The pair is read while the box is up: a command has to enable its controls again before
        // it reports the error, not after.
        watcher.probe = [this] {
            return std::vector<bool>{m_window->isEnabled(), modeBox(*m_window)->isEnabled()};
        };
        // Open (by a drop) of a text the preview rejects.
        QVERIFY(dropOnWindow(window, fileUrls({path(QStringLiteral("rejected.obj"))}), QPoint(100, 200)));
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].title, QStringLiteral("VORLAN"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.boxes[0].buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(watcher.boxes[0].probes, (std::vector<bool>{true, true}));
        QCOMPARE(window.document().sourceLines().size(), lineCount(kRejected));

        // A conversion of that document: the preview rejects it again, the
        // finished conversion stays and can be saved.
        chooseMode(window, 5);
        // The watcher keeps all boxes since it was made, so the count goes from 1 to 2 and index 1
        // is the box of the conversion.
        QCOMPARE(watcher.boxes.size(), std::size_t{2});
        QVERIFY(watcher.boxes[1].text.contains(QStringLiteral("Unsupported Command 'BOGUS'")));
        QCOMPARE(watcher.boxes[1].probes, (std::vector<bool>{true, true}));
        QCOMPARE(window.document().outputLines().size(), lineCount(kRejected));
        QTRY_VERIFY(actionOf(window, "saveAction")->isEnabled());
        QVERIFY(modeBox(window)->isEnabled());
        QVERIFY(window.isEnabled());
    }

    void dropsOpenTheFirstFile() {
        writeFile(path(QStringLiteral("triangle.obj")), kTriangle);
        MainWindow& window = showWindow();
        QStringList seenFiles;
        QPoint seenPoint;
        // The handler is wrapped, not replaced: the original is kept and called, so the drop still
        // opens the file. The wrapper holds references to this test's locals, so no drop may reach
        // it after the test returns.
        auto original = dropTargetOf(window)->onFileDrop;
        dropTargetOf(window)->onFileDrop = [&](QObject* sender, const QStringList& files, int x, int y) {
            seenFiles = files;
            seenPoint = QPoint(x, y);
            original(sender, files, x, y);
        };
        ModalWatcher watcher;

        // One file.
        QVERIFY(dropOnWindow(window, fileUrls({path(QStringLiteral("triangle.obj"))}), QPoint(60, 300)));
        QCOMPARE(window.document().sourceLines().size(), lineCount(kTriangle));
        QCOMPARE(seenPoint, QPoint(60, 300));

        // Three files: all reported in the drag's order, only the first opened.
        const QStringList three = {path(kModel), path(QStringLiteral("triangle.obj")),
                                   path(QStringLiteral("box.mtl"))};
        QVERIFY(dropOnWindow(window, fileUrls(three), QPoint(200, 150)));
        QCOMPARE(seenFiles, three);
        QCOMPARE(seenPoint, QPoint(200, 150));
        QCOMPARE(window.document().sourceLines().size(), modelLineCount());
        QCOMPARE(sceneOf(window).mesh.getTextureImage().width, modelPictureWidth());

        // A folder arrives like a file and opens nothing.
        QVERIFY(dropOnWindow(window, fileUrls({m_dir->path()}), QPoint(10, 100)));
        QCOMPARE(seenFiles, QStringList{m_dir->path()});
        QCOMPARE(window.document().sourceLines().size(), modelLineCount());

        // A name far beyond 260 characters arrives whole and opens.
        QString deep = m_dir->path();
        // Each round adds 38 characters, so eight rounds add 304 and "/triangle.obj" another 13.
        // The name is thus over 300 however short the temporary folder's path is.
        for (int i = 0; i < 8; ++i) deep += QStringLiteral("/a_rather_long_folder_name_for_depth_%1").arg(i);
        QVERIFY(QDir().mkpath(deep));
        const QString longName = deep + QStringLiteral("/triangle.obj");
        QVERIFY(longName.size() > 300);
        writeFile(longName, kTriangle);
        QVERIFY(dropOnWindow(window, fileUrls({longName}), QPoint(10, 100)));
        QCOMPARE(seenFiles, QStringList{longName});
        QCOMPARE(window.document().sourceLines().size(), lineCount(kTriangle));

        // A drag without local files is not taken.
        QVERIFY(!dropOnWindow(window, {QUrl(QStringLiteral("https://example.org/model.obj"))}, QPoint(10, 100)));
        QVERIFY(watcher.boxes.empty());
        QVERIFY(window.isEnabled());
    }

    void dropAfterAnErrorStillWorks() {
        writeFile(path(QStringLiteral("rejected.obj")), kRejected);
        MainWindow& window = showWindow();
        ModalWatcher watcher;
        QVERIFY(dropOnWindow(window, fileUrls({path(QStringLiteral("rejected.obj"))}), QPoint(100, 200)));
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QVERIFY(dropOnWindow(window, fileUrls({path(kModel)}), QPoint(100, 200)));
        // Still 1, counted from the start: the second drop added no box, and the model replaced
        // the rejected text.
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(window.document().sourceLines().size(), modelLineCount());
        QCOMPARE(sceneOf(window).mesh.getTextureImage().width, modelPictureWidth());
    }

    void dropAfterTheNativeWindowWasRecreated() {
        writeFile(path(QStringLiteral("triangle.obj")), kTriangle);
        MainWindow& window = showWindow();
        QCOMPARE(dropTargetOf(window)->hookedHandle(), static_cast<quintptr>(window.winId()));

        // Taken into another widget and out again, the window loses its native
        // window; showing it creates a new one.
        {
            // The holder deletes whatever children it has when the block ends, so the window must
            // be taken out before then. Qt::Window makes it a top-level window again, and it stays
            // hidden until show.
            QWidget holder;
            window.setParent(&holder);
            window.setParent(nullptr, Qt::Window);
        }
        QCOMPARE(dropTargetOf(window)->hookedHandle(), quintptr{0});
        // Set while no native window is hooked, so the value has to be remembered and applied when
        // the next one is created. The refused drop below checks this, and the accepted one checks
        // a change on a live window.
        dropTargetOf(window)->setAcceptDrop(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // internalWinId only reads the handle, while winId would create a native window if there
        // were none and so could hide a missing one. Two zeros would compare equal, which is why
        // the next check asks for a handle other than 0.
        QTRY_COMPARE(dropTargetOf(window)->hookedHandle(), static_cast<quintptr>(window.internalWinId()));
        QVERIFY(dropTargetOf(window)->hookedHandle() != 0);
        QCOMPARE(dropTargetOf(window)->hookedControl(), static_cast<QWidget*>(&window));

        // The new window keeps the registration as acceptDrop says.
        QVERIFY(!dropOnWindow(window, fileUrls({path(QStringLiteral("triangle.obj"))}), QPoint(100, 200)));
        QVERIFY(window.document().sourceLines().empty());
        dropTargetOf(window)->setAcceptDrop(true);
        QVERIFY(dropOnWindow(window, fileUrls({path(QStringLiteral("triangle.obj"))}), QPoint(100, 200)));
        QCOMPARE(window.document().sourceLines().size(), lineCount(kTriangle));
    }

    void wheelAndDragReachTheCamera() {
        MainWindow& window = showWindow();
        window.loadObjFile(path(kModel));
        auto& camera = sceneOf(window).camera;
        auto* viewer = viewerOf(window);
        const QPoint centre = viewer->rect().center();

        auto wheel = [&](int delta) {
            QWheelEvent event(QPointF(centre), QPointF(viewer->mapToGlobal(centre)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Delivered as the platform delivers it (as QTest does its key events):
            // only a spontaneous wheel event travels up to the window.
            QSpontaneKeyEvent::setSpontaneous(&event);
            // Goes through notify because sendEvent clears the spontaneous flag that was just set.
            qApp->notify(viewer, &event);
        };
        QCOMPARE(camera.focalLength(), 50.0f);
        wheel(120);  // one notch away from the user, passed on by the viewer to the window
        QCOMPARE(camera.focalLength(), 51.0f);
        wheel(-120);
        QCOMPARE(camera.focalLength(), 50.0f);
        wheel(-120);  // already at the shortest focal length
        // One notch changes the focal length by 1, so this would be 49 without the lower limit of
        // 50.
        QCOMPARE(camera.focalLength(), 50.0f);

        auto move = [&](QPoint to, Qt::MouseButtons buttons) {
            // A move has no button that changed, hence Qt::NoButton. The buttons held during the
            // drag go into the separate mask, which tells the right drag from the left one.
            QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(viewer->mapToGlobal(to)), Qt::NoButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(viewer, &event);
        };
        // A drag with the right button records the press but does not orbit.
        QTest::mousePress(viewer, Qt::RightButton, {}, QPoint(100, 100));
        move(QPoint(150, 60), Qt::RightButton);
        QTest::mouseRelease(viewer, Qt::RightButton, {}, QPoint(150, 60));
        QCOMPARE(camera.position.x, 0.0f);
        QCOMPARE(camera.position.z, 3.0f);

        // Left drag 10 pixels right and 20 up: turn -10 degrees, pitch +20.
        QTest::mousePress(viewer, Qt::LeftButton, {}, QPoint(100, 100));
        move(QPoint(110, 80), Qt::LeftButton);
        // The pointer goes from (100, 100) to (110, 80), a step of (10, -20). At one degree per
        // pixel with both signs turned round, that is turn -10 and pitch +20, applied to the
        // starting position (0, 0, 3).
        const auto expected =
            vorlan::preview::orbitPosition({0, 0, 3}, {0, 0, 0}, {0, 1, 0}, /*pitch=*/20.0f, /*turn=*/-10.0f);
        QVERIFY(qAbs(camera.position.x - expected.x) < 1e-5f);
        QVERIFY(qAbs(camera.position.y - expected.y) < 1e-5f);
        QVERIFY(qAbs(camera.position.z - expected.z) < 1e-5f);
        // Dragging upward lowers the camera; dragging right carries it to its left.
        QVERIFY(camera.position.y < 0.0f);
        QVERIFY(camera.position.x < 0.0f);
        // The drag step became the new start: moving to the same point again turns nothing.
        const auto afterStep = camera.position;
        // If steps were measured from the press at (100, 100), this move would turn by -10 and +20
        // once more. Measured from the last point the step is (0, 0), so the position can be
        // compared exactly.
        move(QPoint(110, 80), Qt::LeftButton);
        QCOMPARE(camera.position.x, afterStep.x);
        QCOMPARE(camera.position.y, afterStep.y);
        QCOMPARE(camera.position.z, afterStep.z);
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, QPoint(110, 80));
    }

    void aboutBoxShowsTheVersionOnce() {
        MainWindow& window = showWindow();
        QStringList seen;
        ModalWatcher watcher;
        // Set before the triggers because the box is modal: the click on OK from in here is what
        // closes it and lets trigger return. Modal widgets of another type are left alone.
        watcher.onOtherModal = [&](QWidget* modal) {
            auto* about = qobject_cast<vorlan::app::AboutBox*>(modal);
            if (!about) return;
            seen.append(partOf<QLabel>(*about, "productName")->text());
            QTest::mouseClick(partOf<QPushButton>(*about, "okButton"), Qt::LeftButton);
        };
        // The second run shows that the box can be opened again after it was closed, and the list
        // must then hold exactly one entry for each opening.
        actionOf(window, "aboutAction")->trigger();
        actionOf(window, "aboutAction")->trigger();
        QCOMPARE(seen, (QStringList{"VORLAN Ver.1.0.0.57", "VORLAN Ver.1.0.0.57"}));
        QCOMPARE(m_about->windowTitle(), QStringLiteral("Version Infomation"));
    }

    void exitClosesTheWindow() {
        MainWindow& window = showWindow();
        window.loadObjFile(path(kModel));
        // Leaves a conversion that was never saved, so that a question on closing would have a
        // reason to appear.
        chooseMode(window, 1);
        ModalWatcher watcher;
        actionOf(window, "exitAction")->trigger();
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(watcher.boxes.empty());  // no question about the unsaved output
    }
};

// The .moc file is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same unit, where the full class is known.
int main(int argc, char** argv) { return runWindowTest<MainWindowTest>(argc, argv); }

#include "main_window_test.moc"
