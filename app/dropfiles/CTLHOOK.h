// TControlHook: takes over the events of one widget (or of the window that
// holds it) through an event filter, hands on every event it does not consume,
// and follows the widget's native window being destroyed and created anew, so
// that a subclass can renew what it registered for that window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vorlan::app {

enum class THookTarget { htControl = 0, htForm = 1 };

class TControlHook : public QObject {
    Q_OBJECT
public:
    // HookedHandle between the window's creation and the first event once it exists.
    static constexpr quintptr kPendingHandle = ~quintptr{0};

    explicit TControlHook(QObject* owner = nullptr);
    ~TControlHook() override;

    QWidget* Control() const { return m_control; }
    // Unhooks, stores, hooks again.
    void SetControl(QWidget* control);

    QWidget* HookedControl() const { return m_hookedControl; }
    // The hooked widget's native window id; 0 while there is none.
    quintptr HookedHandle() const { return m_hookedHandle; }

    // End of loading: called once the owner has been set up; hooks again.
    virtual void Loaded();

    // htForm: the form of the Control, or of this component's owner chain;
    // htControl: the Control (possibly none).
    QWidget* HookTargetControl() const;
    // The first window on the owner chain, or the topmost widget that holds the
    // first widget met; none when the chain ends first.
    static QWidget* FindOwnerForm(QObject* component);

protected:
    // kind 1: the hooked window went away; kind 2: it exists anew.
    virtual void HandleChanged(int kind);
    // Handles one event of the hooked widget; true when consumed. The base
    // consumes nothing, so the widget's own handling follows.
    virtual bool HookMessage(QObject* watched, QEvent* event);
    // Throws vorlan::Error "フック先を特定できません。" when htForm finds no window.
    void SetHooked(bool active);

    bool eventFilter(QObject* watched, QEvent* event) override;

    THookTarget m_target = THookTarget::htControl;

private:
    bool HookWindowProc(QObject* watched, QEvent* event);
    void hookedControlDestroyed(QObject* object);

    QPointer<QWidget> m_control;
    // Raw: it must still compare equal while the widget announces its destruction.
    QWidget* m_hookedControl = nullptr;
    quintptr m_hookedHandle = 0;
    QMetaObject::Connection m_destroyedConnection;
};

}  // namespace vorlan::app
