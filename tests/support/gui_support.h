// Helpers of the window tests: fixture files, drops through the window's own
// routing, a watcher that reads and closes every modal window that opens, the
// file dialog and menus as a user meets them, and the tests' main().
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstddef>
#include <functional>
#include <vector>

#include "app/application.h"
#include "preview/widget/scene_viewer.h"
#include "tests/support/posted_events.h"

namespace vorlan::test {

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write fixture %s", qPrintable(path));
    file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The model the window tests open: a box with its material library and its
// picture, copied from tests/data/window into the test's own folder.
inline const QString kModel = QStringLiteral("box.obj");

inline QString fixturePath(const QString& name) {
    return QStringLiteral(VORLAN_TEST_DATA "/window/") + name;
}

inline void copyFixture(const QString& folder) {
    for (const char* name : {"box.obj", "box.mtl", "box.png"}) {
        const QString target = folder + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(target);
        if (!QFile::copy(fixturePath(QLatin1String(name)), target)) qFatal("cannot copy the fixture %s", name);
    }
}

// The number of lines of a text whose every line ends in LF, as the fixtures' do.
inline std::size_t lineCount(const QByteArray& text) { return static_cast<std::size_t>(text.count('\n')); }

// Drags `urls` onto the window at `point` (window coordinates) and drops them,
// through the window's own event routing as the platform delivers a drop.
// Returns whether the window accepted the drag.
inline bool dropOnWindow(QWidget& window, const QList<QUrl>& urls, QPoint point) {
    QWindow* handle = window.windowHandle();
    if (!handle) return false;
    QMimeData mimeData;
    mimeData.setUrls(urls);
    QDragEnterEvent enter(point, Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mimeData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

inline QList<QUrl> fileUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    return urls;
}

// Types `path` into the file dialog's name field and confirms, as a user does.
inline void typeFileName(QFileDialog& dialog, const QString& path) {
    const QFileInfo info(path);
    dialog.setDirectory(info.absolutePath());
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) qFatal("the file dialog has no name field");
    edit->setText(info.fileName());
    static_cast<QDialog&>(dialog).accept();
}

// The menu's item texts in order, "-" for a separator.
inline QStringList menuCaptions(QMenu* menu) {
    QStringList captions;
    for (QAction* action : menu->actions()) captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// What a modal message box showed.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // The state of the application when the box was up (filled by `probe`).
    std::vector<bool> probes;
};

// Polls for modal windows while alive: a message box is recorded and closed
// with its OK button; any other modal window is handed to `onOtherModal`
// (which must close it) or rejected.
class ModalWatcher : public QObject {
public:
    std::vector<SeenBox> boxes;
    std::function<void(QWidget*)> onOtherModal;
    std::function<std::vector<bool>()> probe;

    ModalWatcher() {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }

    // Answers every file dialog with `path` as a user types it, noting the
    // dialog's selected name filter in `filterSeen` when given; other modal
    // windows are left open.
    void answerFileDialogs(const QString& path, QString* filterSeen = nullptr) {
        onOtherModal = [path, filterSeen](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            if (filterSeen) *filterSeen = dialog->selectedNameFilter();
            typeFileName(*dialog, path);
        };
    }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            SeenBox seen{box->windowTitle(), box->text(), box->icon(), {}, {}};
            for (QAbstractButton* button : box->buttons()) seen.buttons.append(button->text().remove(QLatin1Char('&')));
            if (probe) seen.probes = probe();
            boxes.push_back(seen);
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
            return;
        }
        if (onOtherModal) {
            onOtherModal(modal);
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }

    QTimer m_timer;
};

// The main() of a window test: the application as the program makes it, kept
// running while the test opens and closes its windows.
template <class Test>
int runWindowTest(int argc, char** argv) {
    vorlan::preview::configureDefaultSurfaceFormat();
    vorlan::app::Application application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace vorlan::test
