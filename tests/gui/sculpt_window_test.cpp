// Sculpt maps in the real window under Xvfb: the two File menu commands, a
// map opened by the menu, by a drop and from the command line and the shape
// it shows, an export by the menu with its message and its file, and the
// errors of both.
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

#include "app/application.h"
#include "app/about_box.h"
#include "app/main_window.h"
#include "preview/document/obj_document.h"
#include "preview/pictures/picture_decoders.h"
#include "preview/widget/scene_viewer.h"
#include "tests/support/gui_support.h"
#include "tests/support/png_chunks.h"
#include "tests/support/window_driver.h"

using vorlan::app::MainWindow;
using namespace vorlan::test;

namespace {

// The ring: 4 x 2 quads, a box of 2 x 2 x 2 around (0, 0, 1).
const QString kRingReport = QStringLiteral(
    "Prim size: 2, 2, 2\n"
    "Offset: 0, 0, 1\n"
    "Type: cylinder (column 4 meets column 0, rows 0 and 2 neither meet nor are points: cylinder)\n"
    "Map: 8 x 4 pixels, 4 x 2 quads");

// Counts only the first mesh object. A mesh without objects gives 0 instead of indexing an empty
// list, so a caller can ask before anything is loaded.
std::size_t meshPositionCount(MainWindow& window) {
    auto& objects = sceneOf(window).mesh.meshObjects();
    return objects.count() == 0 ? 0 : objects[0].positions.size();
}

// Paths are passed to ObjDocument as std::string, so the name goes through Qt's local file name
// encoding first.
std::string toFileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The distinct grey levels of the model's pixels in the viewer's picture: the
// background is grey 128 and the axes are coloured, so the other grey pixels
// are the lit white model's.
std::size_t modelGreyLevels(MainWindow& window) {
    // Each call grabs the picture anew, so a caller that polls this function sees the viewer as it
    // is at that moment.
    const QImage image = viewerOf(window)->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    std::set<int> levels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A model pixel lit to exactly 128 is taken for background, so the count can be one
            // too low.
            if (qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel) && qRed(pixel) != 128)
                levels.insert(qRed(pixel));
        }
    return levels.size();
}

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, so no
// test relies on files or windows of another. QObject has to stay the first base class, as moc
// requires.
class SculptWindowTest : public QObject, public WindowFixture {
    Q_OBJECT

private:
    // The ring's map, written as vorlan-cli's export writes it.
    QString ringMap(const QString& name) {
        // Exports straight through ObjDocument, without a window, which gives the menu's export
        // something independent to be compared with. It needs the ring.obj that init() copies into
        // the folder.
        vorlan::preview::ObjDocument document(vorlan::preview::pictureDecoders());
        document.exportSculptMapOfFile(toFileName(path(QStringLiteral("ring.obj"))), std::nullopt, {},
                                       toFileName(path(name)));
        return path(name);
    }

    // The first line of the source document.
    static QString firstLine(MainWindow& window) {
        if (window.document().sourceLines().empty()) return {};
        const auto line = window.document().sourceLines()[0];
        return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    }

    // A failing QCOMPARE or QVERIFY returns from this helper only, so the calling test still runs
    // its next statements. The path in map must be spelt as it was opened, because the first line
    // of the document quotes it.
    void verifyOpenedRingMap(MainWindow& window, const QString& map) {
        QCOMPARE(firstLine(window),
                 QStringLiteral("# Sculpt map \"%1\": cylinder, detail 32 (type from the map's text chunk)").arg(map));
        // One opening comment line, then two runs of 15 for the grid's corners and 8 quads, 39
        // lines in all. A grid of 4 x 2 quads has 5 x 3 = 15 corners: column 4 is kept as a column
        // of its own although it meets column 0.
        QCOMPARE(window.document().sourceLines().size(), std::size_t{1 + 15 + 15 + 8});
        QCOMPARE(meshPositionCount(window), std::size_t{15});
        // Opening a map puts the mode back to the first entry and drops converted text, even if a
        // mode had been chosen for the document before.
        QCOMPARE(modeBox(window)->currentIndex(), 0);
        QVERIFY(window.document().outputLines().empty());
        // No material library: the transparent plain texture, so the model is lit white.
        QVERIFY(sceneOf(window).mesh.hasTextureImage());
        const auto& texture = sceneOf(window).mesh.getTextureImage();
        QCOMPARE(texture.width, 512);
        // The pixels are four bytes each with alpha last, so the walk starts at byte 3 and steps
        // by 4.
        for (std::size_t alpha = 3; alpha < texture.pixels.size(); alpha += 4) QCOMPARE(texture.pixels[alpha], 0);
        // The actions' states are polled, since they may follow the change of the document only
        // after some events have run.
        QTRY_VERIFY(actionOf(window, "exportSculptMapAction")->isEnabled());
        QTRY_VERIFY(!actionOf(window, "saveAction")->isEnabled());
        QVERIFY(window.isEnabled());
    }

private slots:
    // Each test works on copies in a fresh folder, so what it writes never lands beside the shared
    // test data.
    void init() {
        QVERIFY(makeFolder());
        for (const char* name : {"ring.obj", "off_grid.obj"})
            QVERIFY(QFile::copy(QStringLiteral(VORLAN_TEST_DATA "/sculpt/") + QLatin1String(name),
                                path(QLatin1String(name))));
    }

    void cleanup() { tearDown(); }

    void theFileMenuAndItsDialogs() {
        MainWindow& window = showWindow();
        QCOMPARE(menuCaptions(menuOf(window, "fileMenu")), (QStringList{"Load ...", "Save ...", "Open Sculpt Map ...",
                                                          "Export Sculpt Map ...", "-", "Exit"}));
        QVERIFY(actionOf(window, "openSculptMapAction")->isEnabled());
        QVERIFY(!actionOf(window, "exportSculptMapAction")->isEnabled());  // no document yet
        QCOMPARE(dialogOf(window, "openSculptMapDialog")->nameFilters(),
                 (QStringList{"Sculpt map (*.png *.tga *.bmp)", "All files (*)"}));
        QCOMPARE(dialogOf(window, "exportSculptMapDialog")->nameFilters(), QStringList{"Sculpt map (*.png)"});
        QCOMPARE(dialogOf(window, "exportSculptMapDialog")->defaultSuffix(), QStringLiteral("png"));
        window.loadObjFile(path(QStringLiteral("ring.obj")));
        QTRY_VERIFY(actionOf(window, "exportSculptMapAction")->isEnabled());
    }

    void exportByTheMenuShowsTheNumbersAndWritesTheMap() {
        MainWindow& window = showWindow();
        window.loadObjFile(path(QStringLiteral("ring.obj")));
        QTRY_VERIFY(actionOf(window, "exportSculptMapAction")->isEnabled());
        ModalWatcher watcher;
        // The name has an extension of its own on purpose: a dialog's default suffix is added only
        // to names without one, so it would leave map.txt as it is.
        watcher.answerFileDialogs(path(QStringLiteral("map.txt")));
        actionOf(window, "exportSculptMapAction")->trigger();
        QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].title, QStringLiteral("VORLAN"));
        QCOMPARE(watcher.boxes[0].text, kRingReport);
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Information);

        // The extension is forced to .png; the file is the export's, byte for byte.
        QVERIFY(!QFile::exists(path(QStringLiteral("map.txt"))));
        const QByteArray written = readFile(path(QStringLiteral("map.png")));
        // The reference gets another name, so making it cannot overwrite the map.png under test.
        QCOMPARE(written, readFile(ringMap(QStringLiteral("expected.png"))));
        std::vector<std::string> kinds;
        for (const auto& chunk : pngChunks(written.toStdString())) kinds.push_back(chunk.kind);
        QCOMPARE(kinds, (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));
        const vorlan::sculpt::Pixels map = pngPixels(written.toStdString());
        // Each quad takes two pixels each way, so 4 x 2 quads make 8 x 4 pixels.
        QCOMPARE(map.width, 8);
        QCOMPARE(map.height, 4);

        // With a mode chosen the converted text is exported: mode 4 moves z into y.
        chooseMode(window, 4);
        // Saving becomes possible once there is converted text, so this waits for the conversion
        // before exporting again.
        QTRY_VERIFY(actionOf(window, "saveAction")->isEnabled());
        actionOf(window, "exportSculptMapAction")->trigger();
        // The watcher keeps the earlier box, so the second report is at index 1.
        QTRY_COMPARE(watcher.boxes.size(), std::size_t{2});
        // The ring measures 2 along every axis, so only the offset shows the move: 0, 0, 1 becomes
        // 0, 1, 0.
        QVERIFY(watcher.boxes[1].text.startsWith(QStringLiteral("Prim size: 2, 2, 2\nOffset: 0, 1, 0\n")));
    }

    void openByTheMenu() {
        MainWindow& window = showWindow();
        const QString map = ringMap(QStringLiteral("ring.png"));
        // A converted document is in place first, so the later checks for mode 0, no output and a
        // disabled save action prove a reset and not just the state of a new window.
        window.loadObjFile(path(QStringLiteral("ring.obj")));
        chooseMode(window, 2);
        QTRY_VERIFY(actionOf(window, "saveAction")->isEnabled());

        ModalWatcher watcher;
        QString filterSeen;
        watcher.answerFileDialogs(map, &filterSeen);
        actionOf(window, "openSculptMapAction")->trigger();
        QCOMPARE(filterSeen, QStringLiteral("Sculpt map (*.png *.tga *.bmp)"));
        QVERIFY(watcher.boxes.empty());
        verifyOpenedRingMap(window, map);
    }

    void openByADropOrTheCommandLineByContent() {
        const QString map = ringMap(QStringLiteral("ring.png"));
        // A map under another extension is still a map: the content decides.
        const QString disguised = path(QStringLiteral("map.obj"));
        QVERIFY(QFile::copy(map, disguised));

        MainWindow& window = showWindow();
        ModalWatcher watcher;
        QVERIFY(dropOnWindow(window, fileUrls({map}), QPoint(100, 200)));
        verifyOpenedRingMap(window, map);
        QVERIFY(dropOnWindow(window, fileUrls({path(QStringLiteral("ring.obj"))}), QPoint(100, 200)));
        // The ring's OBJ file has as many lines as its opened map, so the count cannot tell them
        // apart; the first line below does.
        QCOMPARE(window.document().sourceLines().size(), std::size_t{1 + 15 + 15 + 8});
        QVERIFY(firstLine(window).startsWith(QStringLiteral("# A square ring")));
        QVERIFY(dropOnWindow(window, fileUrls({disguised}), QPoint(100, 200)));
        verifyOpenedRingMap(window, disguised);
        QVERIFY(watcher.boxes.empty());

        // The first window goes before the second is built, so the reference window must not be
        // used from here on.
        m_about.reset();
        m_window.reset();
        MainWindow& started = showWindow({map});
        // The helper's first checks do not wait, so the document named on the command line has to
        // be there before it is called.
        QTRY_COMPARE(started.document().sourceLines().size(), std::size_t{1 + 15 + 15 + 8});
        verifyOpenedRingMap(started, map);
    }

    void anOpenedMapShowsItsShapeInShadesOfGrey() {
        // The sample's torus as a map: lit white, its shape shows in many
        // shades; an OBJ file without a material library stays the white it
        // always was.
        QVERIFY(QFile::copy(QStringLiteral(VORLAN_EXAMPLES_DIR "/sample_sculpt.png"), path(QStringLiteral("torus.png"))));
        MainWindow& window = showWindow();
        window.loadObjFile(path(QStringLiteral("ring.obj")));
        // The baseline: flat white gives a single level, so the many levels further down can only
        // come from the opened map.
        QTRY_COMPARE(modelGreyLevels(window), std::size_t{1});
        ModalWatcher watcher;
        watcher.answerFileDialogs(path(QStringLiteral("torus.png")));
        actionOf(window, "openSculptMapAction")->trigger();
        QVERIFY(watcher.boxes.empty());
        // A lower bound, so the test does not depend on the exact number of shades a renderer
        // yields. The number in the message comes from another grab.
        QTRY_VERIFY2(modelGreyLevels(window) >= 40, qPrintable(QString::number(modelGreyLevels(window))));
    }

    void errorsAreReportedAndChangeNothing() {
        MainWindow& window = showWindow();
        window.loadObjFile(path(QStringLiteral("off_grid.obj")));
        QTRY_VERIFY(actionOf(window, "exportSculptMapAction")->isEnabled());
        // Kept to show after the failed opening that the loaded document is still there.
        const std::size_t lines = window.document().sourceLines().size();

        // A grey picture is no map.
        writeFile(path(QStringLiteral("grey.png")),
                  QByteArray::fromStdString(encodePng(4, 4, 0, 1, std::string(16, '\x40'))));
        ModalWatcher watcher;
        // The two dialogs need different answers, so the handler tells them apart by pointer and
        // types off.png for the export and grey.png for the opening.
        watcher.onOtherModal = [&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                const bool exporting = dialog == dialogOf(window, "exportSculptMapDialog");
                typeFileName(*dialog, path(exporting ? QStringLiteral("off.png") : QStringLiteral("grey.png")));
            }
        };
        actionOf(window, "openSculptMapAction")->trigger();
        QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].title, QStringLiteral("VORLAN"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.boxes[0].text, QStringLiteral("Cannot read picture \"%1\": a sculpt map needs colour channels, "
                                                       "and this PNG is grey.")
                                            .arg(path(QStringLiteral("grey.png"))));
        QCOMPARE(window.document().sourceLines().size(), lines);
        // A failed command must not leave the window disabled.
        QVERIFY(window.isEnabled());

        // A model that is no grid: the reason, and no file.
        actionOf(window, "exportSculptMapAction")->trigger();
        QTRY_COMPARE(watcher.boxes.size(), std::size_t{2});
        QCOMPARE(watcher.boxes[1].icon, QMessageBox::Critical);
        // With 2 x 1 quads the columns lie at 0, 0.5 and 1, so 0.4 falls between two of them.
        QCOMPARE(watcher.boxes[1].text,
                 QStringLiteral("Cannot export a sculpt map from \"%1\": corner 3 of face 1 has the texture coordinate "
                                "(0.4, 1), which is off the grid of 2 x 1 quads that the other corners make.")
                     .arg(path(QStringLiteral("off_grid.obj"))));
        // This is the name typed into the export dialog, so a refused export leaves nothing
        // behind.
        QVERIFY(!QFile::exists(path(QStringLiteral("off.png"))));
        QVERIFY(window.isEnabled());
    }
};

// The test class is declared in a source file, so its moc output has to be included below for
// Q_OBJECT to link.
int main(int argc, char** argv) { return runWindowTest<SculptWindowTest>(argc, argv); }

#include "sculpt_window_test.moc"
