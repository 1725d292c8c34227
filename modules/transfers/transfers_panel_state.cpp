#include "transfers/transfers_panel_state.h"

#include "transfers/transfer_manager.h"

namespace halvane {

TransfersPanelState &TransfersPanelState::instance()
{
    static TransfersPanelState state;
    return state;
}

void TransfersPanelState::follow(TransferManager &manager)
{
    connect(&manager, &TransferManager::transfersPanelOpenRequested, this,
        &TransfersPanelState::openTransfersPanel, Qt::UniqueConnection);
}

void TransfersPanelState::setOpen(bool open)
{
    // Every call notifies, so the panel runs its animation towards the state again.
    m_open = open;
    Q_EMIT changed();
}

} // namespace halvane
