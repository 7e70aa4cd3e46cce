#include "app/application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <optional>

#include "app/about_box.h"
#include "app/main_window.h"
#include "convert/block_memory.h"
#include "convert/code_page.h"
#include "convert/error.h"
#include "platform/console.h"
#include "preview/widget/scene_viewer.h"

namespace vorlan::app {

namespace {

// Qt's own texts (the file dialogs, the message boxes' buttons) in the
// desktop's language, as in every other Qt program; VORLAN's own captions and
// messages stay English. The Windows program carries Qt's files in
// translations/ beside it; elsewhere they are the system's. Without a file for
// the language (or under LANG=C) Qt keeps its English.
bool loadQtTranslations(QTranslator& translator) {
    const QString folders[] = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders)
        if (translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) return true;
    return false;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The application name, not the display name: Qt would append a display
    // name to every window title.
    setApplicationName(QStringLiteral("VORLAN"));
    setApplicationVersion(QStringLiteral(VORLAN_VERSION_TEXT));
    setWindowIcon(QIcon(QStringLiteral(":/vorlan/vorlan.png")));
    // Wayland shells find the window's icon and name through the desktop entry.
    setDesktopFileName(QStringLiteral("org.example.Vorlan"));
    if (loadQtTranslations(m_qtTexts)) installTranslator(&m_qtTexts);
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

// Whether a window shown now reaches a user: there is a screen, and it is not
// one of Qt's platforms that show nothing.
bool windowsReachAUser() {
    const QString platform = QGuiApplication::platformName();
    return QGuiApplication::primaryScreen() && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

// `onlyWhereSeen`: no box where no user could close it (windowsReachAUser, and
// a window that can be made at all: Windows without a desktop cannot), as it
// would wait for a click that cannot come.
void showErrorBox(const QString& text, bool onlyWhereSeen = false) {
    if (onlyWhereSeen && !windowsReachAUser()) return;
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), errorMessageText(text),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorMessageBox"));
    if (onlyWhereSeen && box.winId() == 0) return;
    box.exec();
}

// An error while the window is being made: on standard error always, in the
// box where one can be seen; the program then ends with status 1.
int reportStartFailure(const QString& text) {
    platform::writeStandardError(errorMessageText(text).toStdString() + "\n");
    showErrorBox(text, /*onlyWhereSeen=*/true);
    return 1;
}

// While the window is being made, a fatal message of Qt (no display to
// connect to, no screen to put a window on) ends the program with status 1
// and says so, where Qt would abort; its other messages go where they went.
class StartFailures {
public:
    StartFailures() { m_previous = qInstallMessageHandler(&handle); }
    ~StartFailures() { end(); }
    StartFailures(const StartFailures&) = delete;
    StartFailures& operator=(const StartFailures&) = delete;

    // The window is made: Qt's own handling again.
    void end() {
        if (m_active) qInstallMessageHandler(m_previous);
        m_active = false;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtFatalMsg) {
            if (m_previous) m_previous(type, context, message);
            return;
        }
        platform::writeStandardError(
            errorMessageText(QString::fromStdString(windowNotMadeText(message.toStdString()))).toStdString() + "\n");
        // Nothing of the half-made application may run again.
        std::_Exit(1);
    }

    static inline QtMessageHandler m_previous = nullptr;
    bool m_active = true;
};

}  // namespace

void handleException(QObject*, const std::exception& error) {
    showErrorBox(QString::fromUtf8(error.what()));
}

void handleUnknownException(QObject*) {
    showErrorBox(QString::fromStdString(vorlan::unknownErrorText()));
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
    StartFailures start;
    Application application(argc, argv);

    std::optional<MainWindow> window;
    std::optional<AboutBox> aboutBox;
    std::optional<QString> failure;
    try {
        window.emplace(application.arguments().mid(1));
        // Before the first show, which opens the first argument.
        useCodePageSetting(&*window);
        aboutBox.emplace(&*window);
        window->setAboutBox(&*aboutBox);
        if (beforeLoop) beforeLoop(*window);
        window->show();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QString::fromStdString(unknownErrorText());
    }
    if (failure) {
        // The half-made window goes first, with what it had planned to show.
        aboutBox.reset();
        window.reset();
        return reportStartFailure(*failure);
    }
    start.end();

    const int exitCode = application.exec();
    window->setAboutBox(nullptr);
    return exitCode;
}

}  // namespace vorlan::app
