// Driving the real main window as a user does, shared by the window tests.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/about_box.h"
#include "app/main_window.h"

// The window as main() makes it (with its About box), shown and asked to
// become active, with `arguments` after the program's name; `window` and
// `about` own them.
inline vorlan::app::MainWindow& openMainWindow(std::unique_ptr<vorlan::app::MainWindow>& window,
                                             std::unique_ptr<vorlan::app::AboutBox>& about,
                                             const QStringList& arguments = {}) {
    about.reset();
    window = std::make_unique<vorlan::app::MainWindow>(arguments);
    about = std::make_unique<vorlan::app::AboutBox>(window.get());
    window->aboutDlg = about.get();
    window->show();
    window->activateWindow();
    return *window;
}

// openMainWindow in a test: the test fails when the window never becomes active.
inline vorlan::app::MainWindow& showMainWindow(std::unique_ptr<vorlan::app::MainWindow>& window,
                                             std::unique_ptr<vorlan::app::AboutBox>& about,
                                             const QStringList& arguments = {}) {
    vorlan::app::MainWindow& frame = openMainWindow(window, about, arguments);
    if (!QTest::qWaitForWindowActive(&frame))
        QTest::qFail("the main window never became active", __FILE__, __LINE__);
    return frame;
}

// Chooses entry `mode` of the selector with the keyboard, as a user does.
inline void chooseMode(vorlan::app::MainWindow& window, int mode) {
    window.comboBox1->setFocus();
    if (mode == 0) {
        window.comboBox1->setCurrentIndex(1);
        QTest::keyClick(window.comboBox1, Qt::Key_Up);
    } else {
        window.comboBox1->setCurrentIndex(mode - 1);
        QTest::keyClick(window.comboBox1, Qt::Key_Down);
    }
}

// What a window test keeps from its init to its cleanup: a folder of its own
// for the files it opens and writes, and the window with its About box.
class WindowFixture {
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<vorlan::app::MainWindow> m_window;
    std::unique_ptr<vorlan::app::AboutBox> m_about;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    vorlan::app::MainWindow& showWindow(const QStringList& arguments = {}) {
        return showMainWindow(m_window, m_about, arguments);
    }

    // A new empty folder; false when it cannot be made.
    bool makeFolder() {
        m_dir = std::make_unique<QTemporaryDir>();
        return m_dir->isValid();
    }

    void tearDown() {
        // In the reverse order of creation, as main() ends: the About box is a child of the window.
        m_about.reset();
        m_window.reset();
        m_dir.reset();
    }
};
