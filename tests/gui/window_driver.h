// Driving the real main window as a user does, shared by the window tests.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <QTest>

#include <memory>

#include "app/uAboutDlg.h"
#include "app/uMainFrm.h"

// The window as main() makes it (with its About box), shown and active, with
// `arguments` after the program's name; `window` and `about` own them.
inline vorlan::app::TMainFrm& showMainWindow(std::unique_ptr<vorlan::app::TMainFrm>& window,
                                             std::unique_ptr<vorlan::app::TAboutDlg>& about,
                                             const QStringList& arguments = {}) {
    about.reset();
    window = std::make_unique<vorlan::app::TMainFrm>(arguments);
    about = std::make_unique<vorlan::app::TAboutDlg>(window.get());
    window->AboutDlg = about.get();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("window not active");
    return *window;
}

// Chooses entry `mode` of the selector with the keyboard, as a user does.
inline void chooseMode(vorlan::app::TMainFrm& window, int mode) {
    window.ComboBox1->setFocus();
    if (mode == 0) {
        window.ComboBox1->setCurrentIndex(1);
        QTest::keyClick(window.ComboBox1, Qt::Key_Up);
    } else {
        window.ComboBox1->setCurrentIndex(mode - 1);
        QTest::keyClick(window.ComboBox1, Qt::Key_Down);
    }
}
