#pragma once

#include <QObject>

namespace halvane {

class TransferManager;

// Whether the transfers panel is open: one app-wide flag that the panel follows and that other
// features (downloads, the upload notice's "View", the drawer) set.
class TransfersPanelState : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The app-wide state, made on first use, closed.
    static TransfersPanelState &instance();

    bool isOpen() const { return m_open; }
    void openTransfersPanel() { setOpen(true); }
    void closeTransfersPanel() { setOpen(false); }
    void toggleTransfersPanel() { setOpen(!m_open); }

    // The manager's requests to show the panel (showTransfersPanel, openTransfersPanel) open it.
    void follow(TransferManager &manager);

Q_SIGNALS:
    void changed();

private:
    void setOpen(bool open);

    bool m_open = false;
};

} // namespace halvane
