/*
 * Accepts file drags over the hooked widget and hands the dropped names to onFileDrop. The calls
 * loaded, setAcceptDrop and handleChanged all end in updateDropRegistration, which does nothing
 * unless the recorded handle matches the live window. During a drag, hookMessage accepts enter and
 * move events that carry local files, and it runs the handler on the drop.
 */
#include "app/dropfiles/drop_target.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/application.h"

namespace vorlan::app {

namespace {

// Local file names only; other URLs (web links, remote files) are no files to open.
QStringList localFiles(const QMimeData* mimeData) {
    QStringList files;
    if (!mimeData || !mimeData->hasUrls()) return files;
    for (const QUrl& url : mimeData->urls()) {
        if (url.isLocalFile()) files.append(url.toLocalFile());
    }
    return files;
}

}  // namespace

DropTarget::DropTarget(QObject* owner) : ControlHook(owner) {}

DropTarget::~DropTarget() = default;

void DropTarget::setTarget(HookTarget target) {
    setHooked(false);
    m_target = target;
    // When Form finds no window, this call throws with the new target already stored and nothing
    // hooked.
    setHooked(true);
}

void DropTarget::setAcceptDrop(bool acceptDrop) {
    if (acceptDrop == m_acceptDrop) return;
    m_acceptDrop = acceptDrop;
    updateDropRegistration();
}

void DropTarget::loaded() {
    ControlHook::loaded();
    updateDropRegistration();
}

void DropTarget::updateDropRegistration() {
    QWidget* control = hookedControl();
    const quintptr handle = hookedHandle();
    // A pending or outdated handle is skipped; once the window exists, handleChanged(2) records
    // the new id and calls this again.
    if (!control || handle == 0 || handle == kPendingHandle || control->internalWinId() != handle) return;
    control->setAcceptDrops(m_acceptDrop);
}

void DropTarget::handleChanged(int kind) {
    ControlHook::handleChanged(kind);
    updateDropRegistration();
}

bool DropTarget::hookMessage(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast also fits DragEnter, because QDragEnterEvent derives from QDragMoveEvent.
        auto& drag = static_cast<QDragMoveEvent&>(*event);
        if (!m_acceptDrop || localFiles(drag.mimeData()).isEmpty()) return ControlHook::hookMessage(watched, event);
        drag.acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(*event);
        // Only the switch is checked here, not the names, so a drop without local files reaches
        // onFileDrop with an empty list.
        if (!m_acceptDrop) return ControlHook::hookMessage(watched, event);
        // An error of the handler is shown here; the drop is finished all the
        // same and later drops are handled as usual.
        dispatch(this, [&] { handleDrop(drop); });
        drop.acceptProposedAction();
        return true;
    }
    default:
        return ControlHook::hookMessage(watched, event);
    }
}

void DropTarget::handleDrop(QDropEvent& event) {
    if (!onFileDrop) return;
    const QStringList files = localFiles(event.mimeData());
    const QPoint point = event.position().toPoint();
    onFileDrop(this, files, point.x(), point.y());
}

}  // namespace vorlan::app
