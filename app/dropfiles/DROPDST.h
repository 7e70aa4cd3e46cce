// TDropDst: lets the hooked window accept files dragged from the desktop and
// reports each drop through OnFileDrop with the names in the drag's order and
// the drop point in the hooked window's coordinates.
#pragma once

#include <QStringList>

#include <functional>

#include "app/dropfiles/CTLHOOK.h"

class QDropEvent;

namespace vorlan::app {

// Files holds the local file names, whole and in the drag's order; it lives
// only during the call.
using TFileDropEvent = std::function<void(QObject* Sender, const QStringList& Files, int X, int Y)>;

class TDropDst : public TControlHook {
    Q_OBJECT
public:
    explicit TDropDst(QObject* owner = nullptr);
    ~TDropDst() override;

    THookTarget Target() const { return m_target; }
    // Unhooks, stores, hooks again.
    void SetTarget(THookTarget target);

    bool AcceptDrop() const { return m_acceptDrop; }
    // Only a change reaches the hooked window.
    void SetAcceptDrop(bool acceptDrop);

    TFileDropEvent OnFileDrop;

    // Hooks again, then registers the hooked window for drops.
    void Loaded() override;
    // Gives the live hooked window the drop registration that AcceptDrop says.
    void UpdateDropRegistration();

protected:
    void HandleChanged(int kind) override;
    bool HookMessage(QObject* watched, QEvent* event) override;

private:
    void HandleDrop(QDropEvent& event);

    bool m_acceptDrop = true;
};

}  // namespace vorlan::app
