/*
 * Turns drag and drop events of a hooked widget into calls of OnFileDrop. The base class delivers
 * the events to HookMessage and window changes to HandleChanged, which sets the widget's accept
 * flag again once a new window exists. The m_acceptDrop switch is used in both places: when
 * registering and when an event arrives.
 */
#include "app/dropfiles/DROPDST.h"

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

TDropDst::TDropDst(QObject* owner) : TControlHook(owner) {}

TDropDst::~TDropDst() = default;

void TDropDst::SetTarget(THookTarget target) {
    SetHooked(false);
    m_target = target;
    SetHooked(true);
}

void TDropDst::SetAcceptDrop(bool acceptDrop) {
    if (acceptDrop == m_acceptDrop) return;
    m_acceptDrop = acceptDrop;
    UpdateDropRegistration();
}

void TDropDst::Loaded() {
    TControlHook::Loaded();
    UpdateDropRegistration();
}

void TDropDst::UpdateDropRegistration() {
    QWidget* control = HookedControl();
    const quintptr handle = HookedHandle();
    // The zero test must come before internalWinId: while the widget is being destroyed,
    // HandleChanged(1) leads here with the pointer still set but the handle already 0, so the
    // widget is not touched.
    if (!control || handle == 0 || handle == kPendingHandle || control->internalWinId() != handle) return;
    control->setAcceptDrops(m_acceptDrop);
}

void TDropDst::HandleChanged(int kind) {
    TControlHook::HandleChanged(kind);
    UpdateDropRegistration();
}

bool TDropDst::HookMessage(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto& drag = static_cast<QDragMoveEvent&>(*event);
        // A drag that holds only web links goes to the base, which returns false, so the widget's
        // own handling decides.
        if (!m_acceptDrop || localFiles(drag.mimeData()).isEmpty()) return TControlHook::HookMessage(watched, event);
        drag.acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(*event);
        if (!m_acceptDrop) return TControlHook::HookMessage(watched, event);
        // An error of the handler is shown here; the drop is finished all the
        // same and later drops are handled as usual.
        dispatch(this, [&] { HandleDrop(drop); });
        drop.acceptProposedAction();
        return true;
    }
    default:
        return TControlHook::HookMessage(watched, event);
    }
}

void TDropDst::HandleDrop(QDropEvent& event) {
    if (!OnFileDrop) return;
    const QStringList files = localFiles(event.mimeData());
    // toPoint rounds to the nearest whole pixel, so a drop at (10.6, 20.2) is reported as X 11, Y
    // 20.
    const QPoint point = event.position().toPoint();
    OnFileDrop(this, files, point.x(), point.y());
}

}  // namespace vorlan::app
