#pragma once

#include "core/network/http_client.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QString>

#include <functional>

namespace halvane {

class BackgroundServiceState;

// The work that the background-service instance hands to the backup and sync features. Each hook
// may be left empty while its feature is missing: a call that needs it then answers false.
struct BackgroundServiceHooks
{
    // Run by the preparation when there are credentials, after the uploaded-asset store opened:
    // the background transfer manager with its sync objects, the uploader, the controller with the
    // restored backup selection, and replication notices for the manager's new entries. A failure
    // ends the preparation.
    std::function<void(BackgroundServiceState &state)> prepareBackup;
    // One backup pass for the profile, run while the named lock is held; gives the pass's result.
    // The token is cancelled when the host stops the instance.
    std::function<QFuture<bool>(
        BackgroundServiceState &state, const StorageProfile &profile, CancelToken cancel)>
        runBackupPass;
    // One run of every due sync task, through a sync manager of its own without a transfer manager.
    std::function<QFuture<void>()> runDueSyncTasks;
    // The backup's desktop notification ("Background backup running...", "Background backup
    // failed!"); the background instance sets up no notifications, so by default nothing shows.
    std::function<void(const QString &title)> showBackupNotification;
    std::function<void()> cancelBackupNotification;
};

} // namespace halvane
