#pragma once

#include "core/network/http_client.h"
#include "core/startup/named_lock.h"
#include "profiles/storage_profile.h"

#include <QObject>

#include <optional>

namespace halvane {

// The holder for backup runs of the background-service instance: whether the instance is
// cancelled (no credentials, or the host stopped it), the named lock it holds while a backup runs,
// the current profile, and the cancel handle of the running backup. Lives on the instance's thread.
class BackgroundServiceState : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundServiceState(QString lockPath = defaultNamedLockPath(), QObject *parent = nullptr);

    bool cancelled() const { return m_cancelled; }
    void setCancelled(bool cancelled);

    LockHolder &lock() { return m_lock; }
    const LockHolder &lock() const { return m_lock; }

    std::optional<StorageProfile> currentProfile() const { return m_currentProfile; }
    void setCurrentProfile(const std::optional<StorageProfile> &profile);

    // The token handed to the next backup pass; a new one after each cancellation.
    CancelToken backupCancelToken() const { return m_backupCancel; }
    void cancelRunningBackup();

Q_SIGNALS:
    void changed();

private:
    bool m_cancelled = false;
    LockHolder m_lock;
    std::optional<StorageProfile> m_currentProfile;
    CancelToken m_backupCancel;
};

} // namespace halvane
