// Driving the real main window as a user does, shared by the window tests.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/about_box.h"
#include "app/dropfiles/drop_target.h"
#include "app/main_window.h"
#include "preview/document/obj_document.h"
#include "preview/widget/scene_viewer.h"

// A part of the window (or of any widget) by its object name, as a user's
// view of it; a test that asks for a part the window lacks ends there.
template <class Part>
Part* partOf(const QObject& owner, const char* name) {
    auto* part = owner.findChild<Part*>(QLatin1String(name));
    if (!part) qFatal("no %s named %s", Part::staticMetaObject.className(), name);
    return part;
}

inline QComboBox* modeBox(const QObject& window) { return partOf<QComboBox>(window, "modeBox"); }
inline QPushButton* saveButton(const QObject& window) { return partOf<QPushButton>(window, "saveButton"); }
inline vorlan::preview::SceneViewer* viewerOf(const QObject& window) {
    return partOf<vorlan::preview::SceneViewer>(window, "viewer");
}
inline QAction* actionOf(const QObject& window, const char* name) { return partOf<QAction>(window, name); }
inline QMenu* menuOf(const QObject& window, const char* name) { return partOf<QMenu>(window, name); }
inline vorlan::app::DropTarget* dropTargetOf(const QObject& window) {
    return partOf<vorlan::app::DropTarget>(window, "dropTarget");
}
inline QFileDialog* dialogOf(const QObject& window, const char* name) { return partOf<QFileDialog>(window, name); }
// What the viewer draws.
inline const vorlan::preview::Scene& sceneOf(const vorlan::app::MainWindow& window) {
    return window.document().scene();
}

// The window as main() makes it (with its About box), shown and asked to
// become active, with `arguments` after the program's name; `window` and
// `about` own them.
inline vorlan::app::MainWindow& openMainWindow(std::unique_ptr<vorlan::app::MainWindow>& window,
                                             std::unique_ptr<vorlan::app::AboutBox>& about,
                                             const QStringList& arguments = {}) {
    about.reset();
    window = std::make_unique<vorlan::app::MainWindow>(arguments);
    about = std::make_unique<vorlan::app::AboutBox>(window.get());
    window->setAboutBox(about.get());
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

// A drag with the left button on the viewer from `from` to `to`, as a user
// turns the camera.
inline void dragOnViewer(const QObject& window, QPoint from, QPoint to) {
    QWidget* viewer = viewerOf(window);
    QTest::mousePress(viewer, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(viewer->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewer, &move);
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, to);
}

// Chooses entry `mode` of the selector with the keyboard, as a user does.
inline void chooseMode(vorlan::app::MainWindow& window, int mode) {
    QComboBox* box = modeBox(window);
    box->setFocus();
    if (mode == 0) {
        box->setCurrentIndex(1);
        QTest::keyClick(box, Qt::Key_Up);
    } else {
        box->setCurrentIndex(mode - 1);
        QTest::keyClick(box, Qt::Key_Down);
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
