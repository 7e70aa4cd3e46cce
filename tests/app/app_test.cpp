// The application's error handler, the About box and the file drop target on
// real widgets under Xvfb.
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <xcb/xcb.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "app/application.h"
#include "app/dropfiles/drop_target.h"
#include "tests/support/gui_support.h"
#include "tests/support/window_driver.h"
#include "preview/widget/scene_viewer.h"
#include "app/about_box.h"
#include "convert/code_page.h"

using namespace vorlan::app;
using namespace vorlan::test;

// Receives the URLs that QDesktopServices hands to the "https" handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Whether any pixel of the whole screen, other programs' windows included, has `colour`.
bool screenShows(QRgb colour) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            if (line[x] == (colour | 0xff000000u)) return true;
    }
    return false;
}

// Asks each shown top-level window of process `pid` titled `title` to close,
// as its title bar's close button does; returns how many it asked. Another
// program's windows are out of this test's reach through Qt.
int closeWindowsOf(qint64 pid, const QByteArray& title) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                 &xcb_disconnect);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) return 0;
    const auto atom = [c](const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    // The property's bytes, empty when the window has none.
    const auto property = [c](xcb_window_t window, xcb_atom_t name) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
            &std::free);
        if (!reply) return QByteArray();
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return 0;
    const xcb_window_t* windows = xcb_query_tree_children(tree.get());
    int asked = 0;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windows[i]), nullptr), &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const QByteArray owner = property(windows[i], pidAtom);
        if (owner.size() != 4 || *reinterpret_cast<const quint32*>(owner.constData()) != static_cast<quint32>(pid))
            continue;
        if (property(windows[i], XCB_ATOM_WM_NAME) != title) continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = windows[i];
        message.type = protocols;
        message.data.data32[0] = deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, windows[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        ++asked;
    }
    xcb_flush(c);
    return asked;
}

class AppTest : public QObject {
    Q_OBJECT

private slots:
    void errorTextGetsAFullStopUnlessItEndsInCode46OrLess() {
        struct Case {
            const char* text;
            const char* shown;
        };
        const Case cases[] = {
            {"Cannot open file \"/tmp/a.obj\". No such file or directory",
             "Cannot open file \"/tmp/a.obj\". No such file or directory."},
            {"Already ends with a full stop.", "Already ends with a full stop."},
            {"Ends with a hyphen -", "Ends with a hyphen -"},           // code 45
            {"Ends with a quote \"", "Ends with a quote \""},           // code 34
            {"Ends with a slash /", "Ends with a slash /."},            // code 47
            {"Ends with a digit 7", "Ends with a digit 7."},
            {"Ends with a blank ", "Ends with a blank "},             // code 32
            {"フック先を特定できません。", "フック先を特定できません。."},  // U+3002 is far above 46
            {"", ""},
        };
        for (const Case& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            QCOMPARE(errorMessageText(text), QString::fromUtf8(c.shown));
        }
    }

    void unknownCodePageIsShownAndTheDefaultStays() {
        const unsigned before = vorlan::ansiCodePage();
        QWidget window;
        ModalWatcher watcher;
        qputenv("VORLAN_CODEPAGE", "437");
        useCodePageSetting(&window);
        QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].text,
                 QStringLiteral("Unknown code page \"437\" (VORLAN_CODEPAGE): accepted are 874, 932, 936, 949, 950, "
                                "1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257 and 1258."));
        QCOMPARE(vorlan::ansiCodePage(), before);
        qputenv("VORLAN_CODEPAGE", "932");
        useCodePageSetting(&window);
        QCOMPARE(vorlan::ansiCodePage(), 932u);
        qunsetenv("VORLAN_CODEPAGE");
        vorlan::useAnsiCodePage(before);
    }

    void errorBoxHasTitleIconTextAndOk() {
        ModalWatcher watcher;
        handleException(nullptr, std::runtime_error("Stream write error"));
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].title, QStringLiteral("VORLAN"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(watcher.boxes[0].text, QStringLiteral("Stream write error."));
        QCOMPARE(watcher.boxes[0].buttons, QStringList{QStringLiteral("OK")});
    }

    void anErrorLeavingAnEventHandlerReachesTheHandler() {
        // A widget whose event handler throws past every dispatch edge. The
        // event is one of the program's own: Qt is built without exception
        // cleanup, and unwinding through its mouse delivery would leak the
        // event's points inside Qt, which no handler of ours can prevent.
        struct Throwing : QWidget {
            bool event(QEvent* e) override {
                if (e->type() == QEvent::User) throw std::runtime_error("Thrown by a handler");
                return QWidget::event(e);
            }
        } widget;
        ModalWatcher watcher;
        QEvent event(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&widget, &event));
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].text, QStringLiteral("Thrown by a handler."));
    }

    void aboutBoxPartsAndVersion() {
        AboutBox about;
        QCOMPARE(about.windowTitle(), QStringLiteral("Version Infomation"));
        QCOMPARE(about.size(), QSize(273, 184));
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(readFileVersion(QCoreApplication::applicationFilePath()), QStringLiteral("1.0.0.57"));
        QCOMPARE(partOf<QLabel>(about, "productName")->text(), QStringLiteral("VORLAN Ver.1.0.0.57"));
        QCOMPARE(partOf<QLabel>(about, "subtitle")->text(), QStringLiteral("- Sculpted Prim Previewer -"));
        QVERIFY(partOf<QLabel>(about, "credit")->text().contains(QStringLiteral("Qt")));
        QVERIFY(partOf<QLabel>(about, "credit")->text().contains(QStringLiteral("OpenGL")));
        QVERIFY(partOf<QPushButton>(about, "okButton")->isDefault());
        QCOMPARE(partOf<QPushButton>(about, "okButton")->text(), QStringLiteral("OK"));

        struct Place {
            QWidget* part;
            QPoint at;
        };
        const Place places[] = {
            {partOf<QWidget>(about, "panel"), {7, 7}},     {partOf<QLabel>(about, "programIcon"), {7, 7}}, {partOf<QLabel>(about, "productName"), {77, 7}},
            {partOf<QLabel>(about, "subtitle"), {77, 25}}, {partOf<QLabel>(about, "credit"), {29, 77}},   {partOf<QLabel>(about, "maker"), {23, 95}},
            {partOf<QLabel>(about, "author"), {121, 95}},  {partOf<QLabel>(about, "webAddress"), {53, 113}},        {partOf<QPushButton>(about, "okButton"), {102, 153}},
        };
        for (const Place& place : places) QCOMPARE(place.part->pos(), place.at);
        QCOMPARE(partOf<QWidget>(about, "panel")->size(), QSize(258, 140));
        QCOMPARE(partOf<QLabel>(about, "programIcon")->size(), QSize(64, 64));
        QCOMPARE(partOf<QPushButton>(about, "okButton")->size(), QSize(69, 23));
        QCOMPARE(partOf<QLabel>(about, "programIcon")->pixmap().size(), QSize(48, 48));
        QVERIFY(!partOf<QLabel>(about, "programIcon")->pixmap().hasAlphaChannel());
        QVERIFY(!QApplication::windowIcon().isNull());

        // The address label's font can draw Japanese, as the MS PGothic it asks for first does.
        const QString family = QFontInfo(partOf<QLabel>(about, "webAddress")->font()).family();
        QVERIFY2(QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese), qPrintable(family));
        QCOMPARE(partOf<QLabel>(about, "webAddress")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }

    void addressLabelOpensItsOwnText() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        AboutBox about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(partOf<QLabel>(about, "webAddress"), Qt::LeftButton, {}, QPoint(3, 3));
        partOf<QLabel>(about, "webAddress")->setText(QStringLiteral("https://other.example.org/page"));
        QTest::mouseClick(partOf<QLabel>(about, "webAddress"), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(partOf<QLabel>(about, "webAddress"), Qt::RightButton, {}, QPoint(3, 3));  // not a click that opens
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("https://vorlan.example.org/")),
                                            QUrl(QStringLiteral("https://other.example.org/page"))}));
        QVERIFY(about.isVisible());  // the dialog stays open
    }

    void hookingAFormNeedsAForm() {
        DropTarget orphan;  // no owner, no control: no form to hook
        try {
            orphan.setTarget(HookTarget::Form);
            QFAIL("no error");
        } catch (const vorlan::Error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("フック先を特定できません。"));
        }
        QVERIFY(!orphan.hookedControl());

        // htControl without a control hooks nothing and raises nothing.
        DropTarget quiet;
        quiet.setTarget(HookTarget::Control);
        quiet.loaded();
        QVERIFY(!quiet.hookedControl());
        QCOMPARE(quiet.hookedHandle(), quintptr{0});
    }

    void formTargetHooksTheTopmostWindowOfTheControl() {
        QWidget form;
        auto* inner = new QWidget(&form);
        auto* control = new QWidget(inner);
        form.resize(200, 150);
        DropTarget drop(control);
        drop.setControl(control);
        drop.setTarget(HookTarget::Form);
        drop.loaded();
        QCOMPARE(drop.hookedControl(), &form);
        QCOMPARE(drop.hookedHandle(), static_cast<quintptr>(form.internalWinId()));
        QVERIFY(form.acceptDrops());
        QVERIFY(!control->acceptDrops());
    }

    void dropsReachTheHandlerWithNamesInOrderAndClientPoint() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList names = {dir.filePath("b.obj"), dir.filePath("a.obj"), dir.filePath("c d.obj")};
        for (const QString& name : names) writeFile(name, "v 0 0 0\n");

        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(new QPushButton(QStringLiteral("child")));
        form.resize(240, 160);
        form.move(300, 200);
        DropTarget drop(&form);
        drop.setTarget(HookTarget::Form);
        drop.loaded();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Unassigned: the drop is taken and nothing else happens.
        QVERIFY(dropOnWindow(form, fileUrls(names), QPoint(30, 40)));

        int calls = 0;
        QObject* sender = nullptr;
        QStringList files;
        QPoint point;
        drop.onFileDrop = [&](QObject* s, const QStringList& f, int x, int y) {
            ++calls;
            sender = s;
            files = f;
            point = QPoint(x, y);
            if (f.first().endsWith(QStringLiteral("c d.obj"))) throw vorlan::Error("Cannot open this one");
        };
        QVERIFY(dropOnWindow(form, fileUrls(names), QPoint(30, 40)));
        QCOMPARE(calls, 1);
        QCOMPARE(sender, static_cast<QObject*>(&drop));
        QCOMPARE(files, names);
        QCOMPARE(point, QPoint(30, 40));  // the window's own coordinates, not the screen's

        // The handler's error is shown, the drop still taken, and the next drop handled.
        ModalWatcher watcher;
        QVERIFY(dropOnWindow(form, fileUrls({names[2]}), QPoint(5, 6)));
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].text, QStringLiteral("Cannot open this one."));
        QVERIFY(dropOnWindow(form, fileUrls({names[1]}), QPoint(7, 8)));
        QCOMPARE(calls, 3);
        QCOMPARE(files, QStringList{names[1]});

        // acceptDrop false takes the registration back from the live window.
        drop.setAcceptDrop(false);
        QVERIFY(!form.acceptDrops());
        QVERIFY(!dropOnWindow(form, fileUrls({names[0]}), QPoint(7, 8)));
        QCOMPARE(calls, 3);
        drop.setAcceptDrop(true);
        QVERIFY(dropOnWindow(form, fileUrls({names[0]}), QPoint(7, 8)));
        QCOMPARE(calls, 4);
    }

    void programStartsWithAFileAndRunsUntilStopped() {
        // The real program, as a user starts it: with a bare name in the model's folder.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        copyFixture(dir.path());
        const QRgb pictureColour = QImage(fixturePath(QStringLiteral("box.png"))).pixel(0, 0);
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(VORLAN_PROGRAM), {kModel});
        QVERIFY(program.waitForStarted(10000));
        // Start-up, the first show and the open are done once the box wears its
        // picture on this test's own screen, where nothing else has that colour.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() != QProcess::Running || screenShows(pictureColour), 60000);
        QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());
        QVERIFY(screenShows(pictureColour));
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    // The real program where its window cannot be made: the reason on
    // standard error, the error box where a display shows it (closed here as
    // a user closes it), and the exit status 1; never an abort.
    void aWindowThatCannotBeMadeSaysWhyAndEndsWithStatus1_data() {
        QTest::addColumn<QStringList>("setting");  // NAME=VALUE, or NAME alone to take it away
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("box");
        // Qt cannot start at all: nothing to connect to.
        QTest::newRow("no display") << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                                    << QStringLiteral("The window cannot be made: ") << false;
        // The display has no OpenGL for the preview: the window's making fails.
        QTest::newRow("a display without OpenGL")
            << QStringList{"QT_XCB_GL_INTEGRATION=none"}
            << QStringLiteral("The preview needs OpenGL, which this display does not offer.\n") << true;
        // Qt's platform that shows nothing, without a display for OpenGL: the
        // same failure, and no box that no one could close.
        QTest::newRow("a platform that shows nothing")
            << QStringList{"DISPLAY", "QT_QPA_PLATFORM=offscreen"}
            << QStringLiteral("The preview needs OpenGL, which this display does not offer.\n") << false;
    }

    void aWindowThatCannotBeMadeSaysWhyAndEndsWithStatus1() {
        QFETCH(QStringList, setting);
        QFETCH(QString, message);
        QFETCH(bool, box);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        copyFixture(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& item : setting) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            if (equals < 0) environment.remove(item);
            else environment.insert(item.left(equals), item.mid(equals + 1));
        }
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VORLAN_PROGRAM), {kModel});
        QVERIFY(program.waitForStarted(10000));
        QByteArray errors;
        const auto said = [&] {
            errors += program.readAllStandardError();
            return QString::fromUtf8(errors).contains(message);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(said() || program.state() != QProcess::Running, qPrintable(QString::fromUtf8(errors)),
                                  60000);
        if (box) {
            // The box waits for the user: the program ends only once it is closed.
            bool asked = false;
            QTRY_VERIFY_WITH_TIMEOUT(
                asked || (asked = closeWindowsOf(program.processId(), QByteArrayLiteral("VORLAN")) > 0) ||
                    program.state() != QProcess::Running,
                60000);
            QVERIFY2(asked, "no error box was shown");
        }
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 60000);
        errors += program.readAllStandardError();
        const QString text = QString::fromUtf8(errors);
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(text));
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(text.contains(message), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("terminate called")), qPrintable(text));
    }

    void hookedWidgetDestroyedLeavesTheHookUnhooked() {
        auto* form = new QWidget;
        DropTarget drop;
        drop.setControl(form);
        drop.setTarget(HookTarget::Control);
        QCOMPARE(drop.hookedControl(), form);
        delete form;
        QVERIFY(!drop.hookedControl());
        QCOMPARE(drop.hookedHandle(), quintptr{0});
        drop.updateDropRegistration();  // nothing left to register, and no crash
    }
};

int main(int argc, char** argv) { return runWindowTest<AppTest>(argc, argv); }

#include "app_test.moc"
