// windows_window_driver MODEL MODE OUT [SHOT.png]: the real window, driven as a
// user drives it, for the comparison of the Windows window with the Linux one
// (scripts/windows test): opens MODEL as the command line does, chooses MODE,
// saves through the Save dialog as OUT, optionally grabs the window with the
// preview into SHOT.png, and prints the About box's product line. Exit status
// 0 when all of it happened, 1 otherwise (with the reason).
#include <QApplication>
#include <QOpenGLWidget>
#include <QTest>

#include <cstdio>
#include <memory>

#include "app/about_box.h"
#include "app/main_window.h"
#include "preview/widget/scene_viewer.h"
#include "tests/support/gui_support.h"
#include "tests/support/window_driver.h"

namespace {

int fail(const char* why) {
    std::fprintf(stderr, "window driver: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    vorlan::preview::configureDefaultSurfaceFormat();
    // Qt's own file dialog on both systems, so the driver can type the name
    // into it: Windows's native one has no field Qt can reach.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    vorlan::app::Application application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4) return fail("usage: windows_window_driver MODEL MODE OUT [SHOT.png]");
    const QString model = arguments[1];
    const int mode = arguments[2].toInt();
    const QString target = arguments[3];

    std::unique_ptr<vorlan::app::MainWindow> window;
    std::unique_ptr<vorlan::app::AboutBox> about;
    // Wine without a window manager shows the window but may never report it
    // active; the driver sends its keys to the widgets themselves.
    vorlan::app::MainWindow& frame = openMainWindow(window, about, {model});
    if (!QTest::qWaitForWindowExposed(&frame)) return fail("the main window was never shown");
    bool drawn = false;
    QObject::connect(viewerOf(frame), &QOpenGLWidget::frameSwapped, [&drawn] { drawn = true; });
    if (!QTest::qWaitFor([&] { return !frame.document().sourceLines().empty(); }, 120000))
        return fail("the model never opened");
    chooseMode(frame, mode);
    if (!QTest::qWaitFor([&] { return actionOf(frame, "saveAction")->isEnabled(); }, 120000)) return fail("Save never became enabled");

    if (arguments.size() > 4) {
        // The converted model on screen: a frame drawn after the choice.
        drawn = false;
        viewerOf(frame)->update();
        if (!QTest::qWaitFor([&] { return drawn; }, 120000)) return fail("the preview never drew");
        if (!frame.grab().save(arguments[4], "PNG")) return fail("the window could not be grabbed");
    }

    vorlan::test::ModalWatcher watcher;
    watcher.answerFileDialogs(target);
    actionOf(frame, "saveAction")->trigger();
    if (!watcher.boxes.empty()) return fail(qPrintable(watcher.boxes.front().text));
    std::printf("about: %s\n", qPrintable(partOf<QLabel>(*about, "productName")->text()));
    std::fflush(stdout);
    about.reset();
    window.reset();
    return 0;
}
