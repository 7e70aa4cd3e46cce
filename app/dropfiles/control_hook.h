// ControlHook: takes over the events of one widget (or of the window that
// holds it) through an event filter, hands on every event it does not consume,
// and follows the widget's native window being destroyed and created anew, so
// that a subclass can renew what it registered for that window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vorlan::app {

enum class HookTarget { Control = 0, Form = 1 };

class ControlHook : public QObject {
    Q_OBJECT
public:
    // hookedHandle between the window's creation and the first event once it exists.
    static constexpr quintptr kPendingHandle = ~quintptr{0};

    explicit ControlHook(QObject* owner = nullptr);
    ~ControlHook() override;

    QWidget* control() const { return m_control; }
    // Unhooks, stores, hooks again.
    void setControl(QWidget* control);

    QWidget* hookedControl() const { return m_hookedControl; }
    // The hooked widget's native window id; 0 while there is none.
    quintptr hookedHandle() const { return m_hookedHandle; }

    // End of loading: called once the owner has been set up; hooks again.
    virtual void loaded();

    // htForm: the form of the Control, or of this component's owner chain;
    // htControl: the Control (possibly none).
    QWidget* hookTargetControl() const;
    // The first window on the owner chain, or the topmost widget that holds the
    // first widget met; none when the chain ends first.
    static QWidget* findOwnerForm(QObject* component);

protected:
    // kind 1: the hooked window went away; kind 2: it exists anew.
    virtual void handleChanged(int kind);
    // Handles one event of the hooked widget; true when consumed. The base
    // consumes nothing, so the widget's own handling follows.
    virtual bool hookMessage(QObject* watched, QEvent* event);
    // Throws vorlan::Error (hookTargetError) when htForm finds no window.
    void setHooked(bool active);

    bool eventFilter(QObject* watched, QEvent* event) override;

    HookTarget m_target = HookTarget::Control;

private:
    bool hookWindowProc(QObject* watched, QEvent* event);
    void hookedControlDestroyed(QObject* object);

    QPointer<QWidget> m_control;
    // Raw: it must still compare equal while the widget announces its destruction.
    QWidget* m_hookedControl = nullptr;
    quintptr m_hookedHandle = 0;
    QMetaObject::Connection m_destroyedConnection;
};

}  // namespace vorlan::app
