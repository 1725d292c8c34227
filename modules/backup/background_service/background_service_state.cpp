/*
 * Holds what the handler and the instance share: the cancelled flag, the current profile, the
 * named lock and the backup's cancel token.
 */
#include "backup/background_service/background_service_state.h"

namespace halvane {

BackgroundServiceState::BackgroundServiceState(QString lockPath, QObject *parent)
    : QObject(parent)
    , m_lock(std::move(lockPath))
{ }

void BackgroundServiceState::setCancelled(bool cancelled)
{
    if (m_cancelled == cancelled)
        return;
    m_cancelled = cancelled;
    Q_EMIT changed();
}

void BackgroundServiceState::setCurrentProfile(const std::optional<StorageProfile> &profile)
{
    m_currentProfile = profile;
    Q_EMIT changed();
}

void BackgroundServiceState::cancelRunningBackup()
{
    m_backupCancel.cancel();
    // The old token stays cancelled, so a later pass needs a new one.
    m_backupCancel = CancelToken();
}

} // namespace halvane
