/*
 * Installs itself as event filter on one widget and records that widget's native window id.
 * SetControl and Loaded go through SetHooked, which alone installs and removes the filter,
 * together with the destroyed connection. Events of the widget then pass from eventFilter to
 * HookWindowProc, which updates the recorded id and reports changes to HandleChanged, and end in
 * HookMessage, whose result decides whether the widget still sees them.
 */
#include "app/dropfiles/CTLHOOK.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>

#include "convert/error.h"

namespace vorlan::app {

TControlHook::TControlHook(QObject* owner) : QObject(owner) {}

TControlHook::~TControlHook() { SetHooked(false); }

void TControlHook::SetControl(QWidget* control) {
    SetHooked(false);
    m_control = control;
    SetHooked(true);
}

void TControlHook::Loaded() { SetControl(Control()); }

QWidget* TControlHook::HookTargetControl() const {
    if (m_target == THookTarget::htForm)
        return FindOwnerForm(m_control ? static_cast<QObject*>(m_control.data()) : const_cast<TControlHook*>(this));
    return m_control;
}

QWidget* TControlHook::FindOwnerForm(QObject* component) {
    for (QObject* object = component; object; object = object->parent()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget) continue;
        if (widget->isWindow()) return widget;
        while (widget->parentWidget()) widget = widget->parentWidget();
        return widget;
    }
    return nullptr;
}

void TControlHook::HandleChanged(int kind) {
    // kind 1 is tested first, so no method of a widget under destruction is called; internalWinId
    // reports 0 instead of creating a window.
    m_hookedHandle = (kind == 1 || !m_hookedControl) ? 0 : m_hookedControl->internalWinId();
}

bool TControlHook::HookMessage(QObject*, QEvent*) { return false; }

void TControlHook::SetHooked(bool active) {
    if (!active) {
        // Makes a second unhooking harmless, as when the destructor runs after the widget has
        // already gone.
        if (!m_hookedControl) return;
        m_hookedControl->removeEventFilter(this);
        disconnect(m_destroyedConnection);
        m_hookedHandle = 0;
        m_hookedControl = nullptr;
        return;
    }
    QWidget* control = HookTargetControl();
    // winId() creates the native window on demand, as a handle would be.
    const quintptr handle = control ? static_cast<quintptr>(control->winId()) : 0;
    if (!control || handle == 0) {
        if (m_target == THookTarget::htForm) throw vorlan::Error("フック先を特定できません。");
        return;
    }
    // The winId call above ran before the filter was installed, so the events of creating the
    // window are not seen by this hook and the id has to be recorded directly.
    m_hookedHandle = handle;
    m_hookedControl = control;
    m_destroyedConnection = connect(control, &QObject::destroyed, this, &TControlHook::hookedControlDestroyed);
    control->installEventFilter(this);
}

void TControlHook::hookedControlDestroyed(QObject* object) {
    if (object != m_hookedControl) return;
    // The widget is going: its filter list goes with it, nothing to put back.
    HandleChanged(1);
    m_hookedControl = nullptr;
}

bool TControlHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_hookedControl) return QObject::eventFilter(watched, event);
    return HookWindowProc(watched, event);
}

bool TControlHook::HookWindowProc(QObject* watched, QEvent* event) {
    bool created = false;
    bool destroyed = false;
    if (event->type() == QEvent::WinIdChange) {
        (m_hookedControl->internalWinId() != 0 ? created : destroyed) = true;
    } else if (event->type() == QEvent::PlatformSurface) {
        const auto surfaceEventType = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        (surfaceEventType == QPlatformSurfaceEvent::SurfaceCreated ? created : destroyed) = true;
    }
    if (created) {
        // The marker defers the report: a creation event only sets it, and the next other event
        // that finds a nonzero id calls HandleChanged(2), which replaces it with the real id.
        m_hookedHandle = kPendingHandle;
    } else if (destroyed) {
        HandleChanged(1);
    } else if (m_hookedHandle == kPendingHandle && m_hookedControl->internalWinId() != 0) {
        HandleChanged(2);
    }
    return HookMessage(watched, event);
}

}  // namespace vorlan::app
