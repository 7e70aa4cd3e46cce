#include "app/application.h"

#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include "app/about_box.h"
#include "app/main_window.h"
#include "convert/block_memory.h"
#include "convert/code_page.h"
#include "convert/error.h"
#include "preview/widget/scene_viewer.h"

namespace vorlan::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The application name, not the display name: Qt would append a display
    // name to every window title.
    setApplicationName(QStringLiteral("VORLAN"));
    setApplicationVersion(QStringLiteral(VORLAN_VERSION_TEXT));
    setWindowIcon(QIcon(QStringLiteral(":/vorlan/vorlan.png")));
    // Wayland shells find the window's icon and name through the desktop entry.
    setDesktopFileName(QStringLiteral("org.example.Vorlan"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        handleException(receiver, error);
    } catch (...) {
        handleUnknownException(receiver);
    }
    return false;
}

QString errorMessageText(const QString& text) {
    if (text.isEmpty()) return text;
    // Compare code points, so a character outside the BMP counts as one.
    const auto codePoints = text.toUcs4();
    if (codePoints.back() <= U'.') return text;
    return text + QLatin1Char('.');
}

namespace {

void showErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), errorMessageText(text),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorMessageBox"));
    box.exec();
}

}  // namespace

void handleException(QObject*, const std::exception& error) {
    showErrorBox(QString::fromUtf8(error.what()));
}

void handleUnknownException(QObject*) {
    showErrorBox(QStringLiteral("Unknown error"));
}

void useCodePageSetting(QObject* window) {
    try {
        useCodePageFromEnvironment();
    } catch (const Error& error) {
        QTimer::singleShot(0, window, [window, error] { handleException(window, error); });
    }
}

int runWindow(int argc, char** argv, const std::function<void(MainWindow&)>& beforeLoop) {
    keepFreedMemoryForReuse();
    // The surface format must be set before any widget exists.
    preview::configureDefaultSurfaceFormat();
    Application application(argc, argv);

    MainWindow window(application.arguments().mid(1));
    // Before the first show, which opens the first argument.
    useCodePageSetting(&window);
    AboutBox aboutBox(&window);
    window.setAboutBox(&aboutBox);
    if (beforeLoop) beforeLoop(window);

    window.show();
    const int exitCode = application.exec();
    window.setAboutBox(nullptr);
    return exitCode;
}

}  // namespace vorlan::app
