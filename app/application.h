// The application object and its one error handler. Command handlers never
// catch: the dispatch edge (a signal connection, an event override, the drop
// target) hands the error here, which shows it in the message box.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace vorlan::app {

class MainWindow;

// The program's run: the heap and surface settings, the application, the main
// window with its About box (the window opens the first argument when first
// shown), and the event loop, whose exit code it returns. `beforeLoop` sees
// the window just before it is shown.
int runWindow(int argc, char** argv, const std::function<void(MainWindow&)>& beforeLoop = {});

class Application : public QApplication {
    Q_OBJECT
public:
    // Title "VORLAN" (the error boxes carry it) and the program's icon.
    Application(int& argc, char** argv);

    // The last resort for an error that left an event handler uncaught.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The program's start: VORLAN_CODEPAGE, when set, chooses the ANSI code page
// (convert/code_page.h). An unknown one is shown once through the error
// handler when the event loop runs (on `window`), and the default code page
// stays: 1252, or the system's on Windows.
void useCodePageSetting(QObject* window);

// The text as the message box shows it: a full stop appended unless the last
// character's code is 46 (".") or less.
QString errorMessageText(const QString& text);

// Shows the error in a modal box titled with the application's name, the
// Critical icon and an OK button; returns when the user closes it.
void handleException(QObject* sender, const std::exception& error);
void handleUnknownException(QObject* sender);

// Runs a command handler at a dispatch edge: an error it raises reaches
// handleException instead of unwinding through the toolkit's own frames.
template <class Handler>
void dispatch(QObject* sender, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        handleException(sender, error);
    } catch (...) {
        handleUnknownException(sender);
    }
}

}  // namespace vorlan::app
