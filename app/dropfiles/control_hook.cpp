/*
 * Keeps an event filter on at most one widget at a time, with a record of its window id that is
 * zero, pending or live. setHooked attaches and detaches, while hookWindowProc follows the window
 * events in between and calls handleChanged when the window goes or is back. Events of the hooked
 * widget end in hookMessage, including those that changed the record.
 */
#include "app/dropfiles/control_hook.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>

#include "convert/error.h"

namespace vorlan::app {

ControlHook::ControlHook(QObject* owner) : QObject(owner) {}

ControlHook::~ControlHook() { setHooked(false); }

void ControlHook::setControl(QWidget* control) {
    setHooked(false);
    m_control = control;
    setHooked(true);
}

// Passing the stored control back resolves the target again, so a form is found anew if the
// parents have changed since the last hooking.
void ControlHook::loaded() { setControl(control()); }

QWidget* ControlHook::hookTargetControl() const {
    // With no control set, the search starts at this hook and climbs its owners instead.
    if (m_target == HookTarget::Form)
        return findOwnerForm(m_control ? static_cast<QObject*>(m_control.data()) : const_cast<ControlHook*>(this));
    return m_control;
}

QWidget* ControlHook::findOwnerForm(QObject* component) {
    for (QObject* object = component; object; object = object->parent()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget) continue;
        if (widget->isWindow()) return widget;
        while (widget->parentWidget()) widget = widget->parentWidget();
        return widget;
    }
    return nullptr;
}

void ControlHook::handleChanged(int kind) {
    m_hookedHandle = (kind == 1 || !m_hookedControl) ? 0 : m_hookedControl->internalWinId();
}

bool ControlHook::hookMessage(QObject*, QEvent*) { return false; }

void ControlHook::setHooked(bool active) {
    if (!active) {
        if (!m_hookedControl) return;
        m_hookedControl->removeEventFilter(this);
        disconnect(m_destroyedConnection);
        m_hookedHandle = 0;
        m_hookedControl = nullptr;
        return;
    }
    QWidget* control = hookTargetControl();
    // winId() creates the native window on demand, as a handle would be.
    const quintptr handle = control ? static_cast<quintptr>(control->winId()) : 0;
    // Having no control is an accepted state for HookTarget::Control and leaves the hook idle,
    // whereas Form throws.
    if (!control || handle == 0) {
        if (m_target == HookTarget::Form) throw vorlan::Error("フック先を特定できません。");
        return;
    }
    m_hookedHandle = handle;
    m_hookedControl = control;
    m_destroyedConnection = connect(control, &QObject::destroyed, this, &ControlHook::hookedControlDestroyed);
    control->installEventFilter(this);
}

void ControlHook::hookedControlDestroyed(QObject* object) {
    if (object != m_hookedControl) return;
    // The widget is going: its filter list goes with it, nothing to put back.
    handleChanged(1);
    // Cleared only after handleChanged, so hookedControl() is still set while an override handles
    // the loss; from here on setHooked(false) has nothing to undo.
    m_hookedControl = nullptr;
}

bool ControlHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_hookedControl) return QObject::eventFilter(watched, event);
    return hookWindowProc(watched, event);
}

bool ControlHook::hookWindowProc(QObject* watched, QEvent* event) {
    bool created = false;
    bool destroyed = false;
    if (event->type() == QEvent::WinIdChange) {
        (m_hookedControl->internalWinId() != 0 ? created : destroyed) = true;
    } else if (event->type() == QEvent::PlatformSurface) {
        const auto surfaceEventType = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        (surfaceEventType == QPlatformSurfaceEvent::SurfaceCreated ? created : destroyed) = true;
    }
    if (created) {
        m_hookedHandle = kPendingHandle;
    } else if (destroyed) {
        // A surface about to be destroyed can still have a readable id, so kind 1 sets the record
        // to 0 without asking the widget.
        handleChanged(1);
    } else if (m_hookedHandle == kPendingHandle && m_hookedControl->internalWinId() != 0) {
        handleChanged(2);
    }
    return hookMessage(watched, event);
}

}  // namespace vorlan::app
