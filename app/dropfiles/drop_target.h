// DropTarget: lets the hooked window accept files dragged from the desktop and
// reports each drop through onFileDrop with the names in the drag's order and
// the drop point in the hooked window's coordinates.
#pragma once

#include <QStringList>

#include <functional>

#include "app/dropfiles/control_hook.h"

class QDropEvent;

namespace vorlan::app {

// Files holds the local file names, whole and in the drag's order; it lives
// only during the call.
using FileDropHandler = std::function<void(QObject* sender, const QStringList& files, int x, int y)>;

class DropTarget : public ControlHook {
    Q_OBJECT
public:
    explicit DropTarget(QObject* owner = nullptr);
    ~DropTarget() override;

    HookTarget target() const { return m_target; }
    // Unhooks, stores, hooks again.
    void setTarget(HookTarget target);

    bool acceptDrop() const { return m_acceptDrop; }
    // Only a change reaches the hooked window.
    void setAcceptDrop(bool acceptDrop);

    FileDropHandler onFileDrop;

    // Hooks again, then registers the hooked window for drops.
    void loaded() override;
    // Gives the live hooked window the drop registration that acceptDrop says.
    void updateDropRegistration();

protected:
    void handleChanged(int kind) override;
    bool hookMessage(QObject* watched, QEvent* event) override;

private:
    void handleDrop(QDropEvent& event);

    bool m_acceptDrop = true;
};

}  // namespace vorlan::app
