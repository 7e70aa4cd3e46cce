// The sculpt workbench in the real window under Xvfb: the panel beside the
// preview for a sculpt map and never for an OBJ file; the grid each level
// draws, the mirror, the placeholder, the level a distance gives; the pixels a
// level reads and what hovering one says; the export with its choices against
// vorlan-cli's bytes.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <memory>

#include "app/export_options_dialog.h"
#include "app/map_view.h"
#include "app/main_window.h"
#include "app/sculpt_panel.h"
#include "preview/document/obj_document.h"
#include "tests/support/gui_support.h"
#include "tests/support/png_chunks.h"
#include "tests/support/sculpt_maps.h"
#include "tests/support/window_driver.h"

using vorlan::app::MainWindow;
using vorlan::app::SculptPanel;
using namespace vorlan::test;

namespace {

QDockWidget* sculptDock(const QObject& window) { return partOf<QDockWidget>(window, "sculptDock"); }
SculptPanel* sculptPanel(const QObject& window) { return partOf<SculptPanel>(window, "sculptPanel"); }
QComboBox* levelBox(const QObject& window) { return partOf<QComboBox>(window, "levelBox"); }
QDoubleSpinBox* distanceBox(const QObject& window) { return partOf<QDoubleSpinBox>(window, "distanceBox"); }
vorlan::app::MapView* mapView(const QObject& window) { return partOf<vorlan::app::MapView>(window, "mapView"); }

const vorlan::model::Vector3fList* meshPositions(MainWindow& window) {
    auto& objects = sceneOf(window).mesh.meshObjects();
    return objects.count() == 0 ? nullptr : &objects[0].positions;
}

std::size_t meshPositionCount(MainWindow& window) {
    const auto* positions = meshPositions(window);
    return positions ? positions->size() : 0;
}

// The map as an 8-bit RGB PNG of the test's own writer, rows from the top.
void writeMap(const QString& path, const vorlan::sculpt::Pixels& map) {
    std::string samples;
    for (int y = map.height - 1; y >= 0; --y)
        for (int x = 0; x < map.width; ++x) {
            const auto& c = map.at(x, y);
            samples += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
        }
    writeFile(path, QByteArray::fromStdString(encodePng(map.width, map.height, 2, 3, samples)));
}

// A sphere of radius 0.3 with a bump on the side of positive x and y, so
// that no plane through the poles mirrors it onto itself.
vorlan::sculpt::Pixels bumpedSphereMap() {
    const double pi = std::acos(-1.0);
    const int side = 32;
    vorlan::sculpt::Pixels map(side, side);
    for (int y = 0; y < side; ++y) {
        const double latitude = pi * y / (side - 1);
        for (int x = 0; x < side; ++x) {
            const double longitude = 2 * pi * x / side;
            const double bump = 0.15 * std::exp(-std::pow((longitude - pi / 4) / 0.5, 2) -
                                                std::pow((latitude - pi / 2) / 0.5, 2));
            const double radius = 0.3 + bump;
            const double ring = (y == 0 || y == side - 1) ? 0.0 : radius * std::sin(latitude);
            map.at(x, y) = {channelOf(ring * std::cos(longitude)), channelOf(ring * std::sin(longitude)),
                            channelOf(-radius * std::cos(latitude))};
        }
    }
    return map;
}

bool isGrey(QRgb pixel) { return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel); }

struct MirrorComparison {
    int compared = 0;  // pixels grey in both pictures (the axes are coloured)
    int differing = 0;  // of those, more than 2 levels apart
};

// `a` mirrored left to right against `b`.
MirrorComparison compareMirrored(const QImage& a, const QImage& b) {
    MirrorComparison result;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb left = a.pixel(a.width() - 1 - x, y);
            const QRgb right = b.pixel(x, y);
            if (!isGrey(left) || !isGrey(right)) continue;
            ++result.compared;
            if (std::abs(qRed(left) - qRed(right)) > 2) ++result.differing;
        }
    return result;
}

QImage grabViewer(MainWindow& window) {
    return viewerOf(window)->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

// Pixels that are not the grey 128 background: the model (and the axes).
int modelPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(128, 128, 128)) ++count;
    return count;
}

}  // namespace

class SculptPanelTest : public QObject, public WindowFixture {
    Q_OBJECT

private:
    QString mapFile(const QString& name, const vorlan::sculpt::Pixels& map) {
        writeMap(path(name), map);
        return path(name);
    }

    void chooseLevelWithSides(MainWindow& window, int sides) {
        QComboBox* box = levelBox(window);
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).startsWith(QString::number(sides) + QStringLiteral(" sides")))
                return box->setCurrentIndex(i);
        QTest::qFail(qPrintable(QStringLiteral("no level of %1 sides").arg(sides)), __FILE__, __LINE__);
    }

private slots:
    void init() { QVERIFY(makeFolder()); }
    void cleanup() { tearDown(); }

    void anObjFileShowsNoPanel() {
        QVERIFY(QFile::copy(QStringLiteral(VORLAN_EXAMPLES_DIR "/sample_sculpt.png"), path(QStringLiteral("torus.png"))));
        for (const char* name : {"sample.obj", "sample.mtl", "sample.png"})
            QVERIFY(QFile::copy(QStringLiteral(VORLAN_EXAMPLES_DIR "/") + QLatin1String(name), path(QLatin1String(name))));
        MainWindow& window = showWindow({path(QStringLiteral("sample.obj"))});
        QTRY_VERIFY(!window.document().sourceLines().empty());
        QVERIFY(sculptDock(window)->isHidden());
        // The client area as the window has always had it.
        QCOMPARE(window.centralWidget()->size(), QSize(378, 394));

        // A map brings the panel beside the preview, which keeps its size; an
        // OBJ file opened after it takes the panel away again.
        window.loadSculptMap(path(QStringLiteral("torus.png")));
        QTRY_VERIFY(sculptDock(window)->isVisible());
        QTRY_COMPARE(window.centralWidget()->size(), QSize(378, 394));
        QVERIFY(sculptDock(window)->geometry().left() >= window.centralWidget()->geometry().right());
        window.loadObjFile(path(QStringLiteral("sample.obj")));
        QVERIFY(sculptDock(window)->isHidden());
        QTRY_COMPARE(window.centralWidget()->size(), QSize(378, 394));
    }

    void eachLevelDrawsTheWorldsGrid() {
        // Vertices (T + 1) x (S + 1) of the viewer's grid: V = min(sides², W H / 4)
        // vertices, S = floor(sqrt(V H / W)) (at least 4), T = V / S (at least
        // 4), S = V / T; then a row loop of S single-precision steps that sum
        // to less than 1 takes one step more.
        struct Case {
            int width, height, sides;
            std::size_t vertices;
        } const cases[] = {
            {64, 64, 32, 33 * 33},
            {64, 64, 16, 17 * 17},
            {64, 64, 8, 9 * 9},
            {64, 64, 6, 7 * 7},
            {32, 32, 32, 17 * 17},  // V = 256: the map holds fewer than 32²
            {64, 16, 6, 10 * 5},    // V = 36, S = floor(sqrt(9)) = 3 -> 4, T = 9
            {64, 16, 8, 17 * 5},    // V = 64, S = 4, T = 16
            {64, 16, 16, 33 * 9},   // V = 256, S = 8, T = 32
            {64, 16, 32, 33 * 9},   // V = 256 again
            {128, 32, 32, 65 * 17}, // V = 1024, S = 16, T = 64
            // V = 1024, S = floor(sqrt(2048)) = 45, T = 22, S = 46; 46 steps
            // of 1/46 in single precision end below 1: 47 rows.
            {64, 128, 32, 23 * 48},
        };
        MainWindow& window = showWindow();
        for (const Case& c : cases) {
            const QString name = QStringLiteral("ramp%1x%2.png").arg(c.width).arg(c.height);
            if (!QFile::exists(path(name))) writeMap(path(name), rampMap(c.width, c.height));
            if (sculptPanel(window)->mapPath() != path(name).toStdString()) window.loadSculptMap(path(name));
            chooseLevelWithSides(window, c.sides);
            QVERIFY2(meshPositionCount(window) == c.vertices,
                     qPrintable(QStringLiteral("%1 x %2 at %3 sides: %4 vertices, not %5")
                                    .arg(c.width)
                                    .arg(c.height)
                                    .arg(c.sides)
                                    .arg(meshPositionCount(window))
                                    .arg(c.vertices)));
            QVERIFY(levelBox(window)->currentText().startsWith(QString::number(c.sides) + QStringLiteral(" sides")));
        }
    }

    void mirrorMirrorsTheDrawingAndKeepsTheCamera() {
        const QString map = mapFile(QStringLiteral("bumped.png"), bumpedSphereMap());
        MainWindow& window = showWindow();
        window.loadSculptMap(map);
        QTRY_VERIFY(sculptDock(window)->isVisible());
        // Turned a quarter round: the model's x runs across the picture, the
        // line of sight along its y, so mirroring x mirrors the picture.
        const QPoint centre = viewerOf(window)->rect().center();
        dragOnViewer(window, centre, centre + QPoint(90, 0));
        const auto camera = sceneOf(window).camera.position;
        QImage before;
        QTRY_VERIFY((before = grabViewer(window), modelPixels(before) > 2000));

        auto* mirror = partOf<QCheckBox>(window, "mirrorBox");
        mirror->setFocus();
        QTest::keyClick(mirror, Qt::Key_Space);
        QVERIFY(mirror->isChecked());
        const auto& turned = sceneOf(window).camera.position;
        QCOMPARE(turned.x, camera.x);
        QCOMPARE(turned.y, camera.y);
        QCOMPARE(turned.z, camera.z);
        // The bump is on one side: the picture is no mirror of itself ...
        const MirrorComparison self = compareMirrored(before, before);
        QVERIFY2(self.differing > 200, qPrintable(QString::number(self.differing)));
        // ... and mirrored, the model's drawing is.
        QImage after;
        QTRY_VERIFY((after = grabViewer(window), compareMirrored(before, after).differing * 100 <
                                                     compareMirrored(before, after).compared));
        const MirrorComparison mirrored = compareMirrored(before, after);
        QVERIFY2(mirrored.differing * 200 < mirrored.compared,
                 qPrintable(QStringLiteral("%1 of %2").arg(mirrored.differing).arg(mirrored.compared)));
    }

    void aFlatMapDrawsThePlaceholderWhereTheWorldTestsIt() {
        const QString map = mapFile(QStringLiteral("flat.png"), flatMap(32, 32));
        MainWindow& window = showWindow();
        window.loadSculptMap(map);
        QTRY_VERIFY(sculptDock(window)->isVisible());
        // 32, 16 and 8 sides test the surface area (0 here, below 0.002): the
        // placeholder sphere of radius 0.3 on the level's grid. 6 sides is never
        // tested: the flat map itself, every vertex the same point.
        struct Case {
            int sides;
            bool placeholder;
            std::size_t vertices;
        } const cases[] = {{32, true, 17 * 17}, {16, true, 17 * 17}, {8, true, 9 * 9}, {6, false, 7 * 7}};
        for (const Case& c : cases) {
            chooseLevelWithSides(window, c.sides);
            QCOMPARE(meshPositionCount(window), c.vertices);
            const auto& positions = *meshPositions(window);
            for (const auto& p : positions) {
                const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                if (c.placeholder)
                    QVERIFY2(std::abs(length - 0.3f) < 1e-5f, qPrintable(QString::number(length)));
                else
                    QVERIFY(p == positions[0]);
            }
            QCOMPARE(levelBox(window)->currentText().endsWith(QStringLiteral("placeholder")), c.placeholder);
            const auto comment = window.document().sourceLines()[0];
            QCOMPARE(QString::fromUtf8(comment.data(), static_cast<qsizetype>(comment.size()))
                         .contains(QStringLiteral(", drawn as the placeholder sphere")),
                     c.placeholder);
        }
        const QString verdict = partOf<QLabel>(window, "verdictLabel")->text();
        QVERIFY2(verdict.contains(QStringLiteral("Level 3 (16 x 16 quads) draws the placeholder sphere")), qPrintable(verdict));
        QVERIFY(verdict.contains(QStringLiteral("Level 1 (8 x 8 quads) draws the placeholder sphere")));
        QVERIFY(!verdict.contains(QStringLiteral("Level 0")));
    }

    void theDistanceMovesTheLevelAtTheWorldsThresholds() {
        // A 1 m prim under LOD factor 1: radius |0.6 (1, 1, 1)| = 1.039, 1.04
        // rounded. A distance d counts as d x 0.9 x pi / 3 = 0.94248 d,
        // rounded to centimetres, and 1.04 over it, rounded to hundredths,
        // picks the level above 0.24 (3), 0.06 (2), 0.03 (1):
        //   4.50 -> 4.24 -> 0.2453 -> 0.25: level 3; 4.51 -> 4.25 -> 0.2447 -> 0.24: level 2;
        //   16.98 -> 16.00 -> 0.065 -> 0.07 (6.5 exactly in single precision): 2;
        //   16.99 -> 16.01 -> 0.06496 -> 0.06: 1;
        //   31.52 -> 29.71 -> 0.0350 -> 0.04: 1; 31.53 -> 29.72 -> 0.03499 -> 0.03: 0.
        const QString map = mapFile(QStringLiteral("sphere.png"), sphereMap(64, 64, 0.4));
        MainWindow& window = showWindow();
        window.loadSculptMap(map);
        QTRY_VERIFY(sculptDock(window)->isVisible());
        QCOMPARE(partOf<QDoubleSpinBox>(window, "lodFactorBox")->value(), 1.0);
        QCOMPARE(partOf<QLabel>(window, "levelChangesLabel")->text(),
                 QStringLiteral("32 sides up to 4.50 m, 16 up to 16.98 m, 8 up to 31.52 m, 6 farther."));
        auto* follow = partOf<QCheckBox>(window, "byDistanceBox");
        follow->setChecked(true);
        QVERIFY(!levelBox(window)->isEnabled());
        struct Case {
            double distance;
            int level;
            std::size_t vertices;
        } const cases[] = {{4.50, 3, 33 * 33}, {4.51, 2, 17 * 17}, {16.98, 2, 17 * 17},
                           {16.99, 1, 9 * 9},  {31.52, 1, 9 * 9},  {31.53, 0, 7 * 7}, {1.0, 3, 33 * 33}};
        for (const Case& c : cases) {
            distanceBox(window)->setValue(c.distance);
            QCOMPARE(sculptPanel(window)->level(), c.level);
            QCOMPARE(meshPositionCount(window), c.vertices);
        }
        // Firestorm's factor 2 keeps level 3 farther.
        partOf<QDoubleSpinBox>(window, "lodFactorBox")->setValue(2.0);
        distanceBox(window)->setValue(9.0);
        QCOMPARE(sculptPanel(window)->level(), 3);
        follow->setChecked(false);
        QVERIFY(levelBox(window)->isEnabled());
    }

    void theMapViewMarksThePixelsALevelReads() {
        QVERIFY(QFile::copy(QStringLiteral(VORLAN_EXAMPLES_DIR "/sample_sculpt.png"), path(QStringLiteral("torus.png"))));
        MainWindow& window = showWindow();
        window.loadSculptMap(path(QStringLiteral("torus.png")));
        QTRY_VERIFY(sculptDock(window)->isVisible());
        auto* type = partOf<QComboBox>(window, "typeBox");
        QCOMPARE(type->currentText(), QStringLiteral("Torus"));
        QCOMPARE(type->toolTip(), QStringLiteral("Torus: from the map's text chunk"));
        chooseLevelWithSides(window, 8);
        QCOMPARE(meshPositionCount(window), std::size_t{81});

        // 8 x 8 quads on 64 x 64 pixels: vertex (r, c) reads pixel (8c, 8r),
        // the torus's last column and row wrapping to the first.
        vorlan::app::MapView* view = mapView(window);
        QTRY_VERIFY(view->isVisible());
        const QImage picture(path(QStringLiteral("torus.png")));
        for (const auto& [x, y, read] : {std::tuple{16, 8, true}, std::tuple{56, 48, true}, std::tuple{17, 8, false},
                                         std::tuple{0, 0, true}, std::tuple{63, 63, false}}) {
            QCOMPARE(view->isRead({x, y}), read);
            const QPoint at = view->pixelCentre({x, y});
            QCOMPARE(view->pixelAt(at).value(), (vorlan::sculpt::PixelPosition{x, y}));
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
            const QRgb colour = picture.pixel(x, picture.height() - 1 - y);
            const auto axis = [](int channel) { return QString::number(channel / 255.0 - 0.5, 'f', 3); };
            const QString where = read ? QStringLiteral("vertex row %1, column %2").arg(y / 8).arg(x / 8)
                                       : QStringLiteral("not read at this level");
            QVERIFY2(view->toolTip().startsWith(QStringLiteral("Pixel %1, %2: %3").arg(x).arg(y).arg(where)),
                     qPrintable(view->toolTip()));
            QVERIFY2(view->toolTip().endsWith(QStringLiteral("RGB %1, %2, %3 = X %4, Y %5, Z %6")
                                                  .arg(qRed(colour))
                                                  .arg(qGreen(colour))
                                                  .arg(qBlue(colour))
                                                  .arg(axis(qRed(colour)), axis(qGreen(colour)), axis(qBlue(colour)))),
                     qPrintable(view->toolTip()));
        }
        // The marked pixels keep their colour; the others are dimmed.
        const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint read = view->pixelCentre({16, 8});
        const QPoint skipped = view->pixelCentre({17, 8});
        QCOMPARE(shown.pixel(read), picture.pixel(16, 63 - 8));
        QVERIFY(shown.pixel(skipped) != picture.pixel(17, 63 - 8));
    }

    void thePanelIsReachedByTheKeyboard() {
        const QString map = mapFile(QStringLiteral("sphere.png"), sphereMap(32, 32, 0.4));
        MainWindow& window = showWindow();
        window.loadSculptMap(map);
        QTRY_VERIFY(sculptDock(window)->isVisible());
        QWidget* first = partOf<QWidget>(window, "typeBox");
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QStringList order{QStringLiteral("typeBox")};
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            while (focus && focus->objectName().isEmpty()) focus = focus->parentWidget();
            order << (focus ? focus->objectName() : QString());
        }
        QCOMPARE(order, (QStringList{"typeBox", "mirrorBox", "invertBox", "levelBox", "primSizeXBox", "primSizeYBox",
                                     "primSizeZBox", "distanceBox", "lodFactorBox", "byDistanceBox"}));
    }

    void exportAsksForTheChoicesAndWritesTheCommandLinesBytes() {
        for (const char* name : {"ring.obj"})
            QVERIFY(QFile::copy(QStringLiteral(VORLAN_TEST_DATA "/sculpt/") + QLatin1String(name),
                                path(QLatin1String(name))));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("cli")));
        MainWindow& window = showWindow();
        window.loadObjFile(path(QStringLiteral("ring.obj")));
        QTRY_VERIFY(actionOf(window, "exportSculptMapAction")->isEnabled());
        QVERIFY(sculptDock(window)->isHidden());

        ModalWatcher watcher;
        bool asked = false;
        watcher.onOtherModal = [&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) return typeFileName(*dialog, path(QStringLiteral("map.png")));
            auto* options = qobject_cast<vorlan::app::ExportOptionsDialog*>(modal);
            if (!options) return static_cast<QDialog*>(modal)->reject();
            asked = true;
            // The ring's grid: 4 x 2 quads, recognised as a cylinder; the map twice that.
            auto* type = partOf<QComboBox>(*options, "exportTypeBox");
            if (type->currentText() != QStringLiteral("Cylinder")) return options->reject();
            if (partOf<QSpinBox>(*options, "exportWidthBox")->value() != 8) return options->reject();
            if (partOf<QSpinBox>(*options, "exportHeightBox")->value() != 4) return options->reject();
            type->setCurrentIndex(type->findText(QStringLiteral("Torus")));
            partOf<QSpinBox>(*options, "exportWidthBox")->setValue(16);
            partOf<QSpinBox>(*options, "exportHeightBox")->setValue(12);
            partOf<QCheckBox>(*options, "exportMirrorBox")->setChecked(true);
            partOf<QDoubleSpinBox>(*options, "exportScaleXBox")->setValue(0.5);
            partOf<QDoubleSpinBox>(*options, "exportScaleZBox")->setValue(2);
            partOf<QCheckBox>(*options, "exportLslBox")->setChecked(true);
            partOf<QDialogButtonBox>(*options, "exportButtons")->button(QDialogButtonBox::Ok)->click();
        };
        actionOf(window, "exportSculptMapAction")->trigger();
        QVERIFY(asked);
        QVERIFY(watcher.boxes.empty());
        QTRY_VERIFY(sculptDock(window)->isVisible());
        const QString report = partOf<QLabel>(window, "exportReportLabel")->text();
        QVERIFY2(report.contains(QStringLiteral("Prim size: 2, 2, 2\nOffset: 0, 0, 1\nType: torus\n"
                                                "Map: 16 x 12 pixels, 4 x 2 quads")),
                 qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("LSL set-up script: %1").arg(path(QStringLiteral("map.lsl")))));

        // The command line with the same choices, into a folder of its own
        // under the same name (the script names the map by it).
        QProcess cli;
        cli.setWorkingDirectory(m_dir->path());
        cli.start(QStringLiteral(VORLAN_CLI),
                  {"sculpt", "export", "--type", "torus", "--size", "16x12", "--mirror", "--scale", "0.5,1,2", "--lsl",
                   path(QStringLiteral("ring.obj")), "-o", path(QStringLiteral("cli/map.png"))});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const QByteArray written = readFile(path(QStringLiteral("map.png")));
        QVERIFY(!written.isEmpty());
        QCOMPARE(written, readFile(path(QStringLiteral("cli/map.png"))));
        const QByteArray script = readFile(path(QStringLiteral("map.lsl")));
        QVERIFY(script.contains("PRIM_TYPE_SCULPT"));
        QCOMPARE(script, readFile(path(QStringLiteral("cli/map.lsl"))));

        // Opening the exported map takes the export's prim size: 2 x 2 x 2
        // model units at 0.5, 1 and 2 metres each.
        window.loadSculptMap(path(QStringLiteral("map.png")));
        QCOMPARE(partOf<QDoubleSpinBox>(window, "primSizeXBox")->value(), 1.0);
        QCOMPARE(partOf<QDoubleSpinBox>(window, "primSizeYBox")->value(), 2.0);
        QCOMPARE(partOf<QDoubleSpinBox>(window, "primSizeZBox")->value(), 4.0);
        QVERIFY(partOf<QWidget>(window, "exportGroup")->isHidden());
    }

    void theReadmePicture() {
        // The sample's map at 8 sides with the pixels it reads, beside the
        // model; written where VORLAN_WORKBENCH_PICTURE says (scripts/screenshot).
        QVERIFY(QFile::copy(QStringLiteral(VORLAN_EXAMPLES_DIR "/sample_sculpt.png"), path(QStringLiteral("sample_sculpt.png"))));
        MainWindow& window = showWindow();
        window.resize(window.width(), window.height() + 420);
        window.loadSculptMap(path(QStringLiteral("sample_sculpt.png")));
        QTRY_VERIFY(sculptDock(window)->isVisible());
        chooseLevelWithSides(window, 8);
        QCOMPARE(meshPositionCount(window), std::size_t{81});
        QTRY_VERIFY(mapView(window)->isVisible());
        QImage image;
        QTRY_VERIFY((image = grabViewer(window), modelPixels(image) > 2000));
        const QByteArray target = qgetenv("VORLAN_WORKBENCH_PICTURE");
        if (!target.isEmpty()) QVERIFY(window.grab().save(QString::fromLocal8Bit(target), "PNG"));
    }
};

int main(int argc, char** argv) { return runWindowTest<SculptPanelTest>(argc, argv); }

#include "sculpt_panel_test.moc"
