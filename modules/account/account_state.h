#pragma once

#include "profiles/storage_profile.h"

#include <QFuture>
#include <QObject>

#include <functional>

namespace halvane {

class HostedAuth;
class HostedProfileSync;
class ProfileController;

// The app-wide state of the account screens and the services they reach. Lives on the UI thread.
class AccountState : public QObject
{
    Q_OBJECT

public:
    // Steps of a profile removal that belong to other features; each is optional.
    struct RemovalHooks
    {
        // Deletes one rclone remote by name (rclone "config/delete").
        std::function<QFuture<void>(const QString &remoteName)> deleteRcloneRemote;
        // Deletes every remote the app made; gives how many.
        std::function<QFuture<int>()> deleteManagedRcloneRemotes;
        // Whether the app makes rclone remotes for its profiles.
        std::function<bool()> rcloneRemotesEnabled;
        // Makes the app's remotes again for the stored profiles.
        std::function<QFuture<void>()> refreshRcloneRemotes;
        // Stops the replication receiver of the browser.
        std::function<void()> cancelNotifyReceiver;
        // Empties the transfer list and the transfer manager's map of transfers by key.
        std::function<void()> resetTransferList;
        // Empties the offline-files controller's list of entry keys.
        std::function<void()> clearOfflineEntryKeys;
    };

    AccountState(ProfileController &profiles, HostedAuth &auth, HostedProfileSync &login, QObject *parent = nullptr);

    ProfileController &profiles() const { return m_profiles; }
    HostedAuth &auth() const { return m_auth; }
    HostedProfileSync &login() const { return m_login; }

    // True while a registration, reset or set-password request runs: the submit buttons are off.
    bool authFormBusy() const { return m_authFormBusy; }
    void setAuthFormBusy(bool busy);

    const RemovalHooks &removalHooks() const { return m_removalHooks; }
    void setRemovalHooks(RemovalHooks hooks) { m_removalHooks = std::move(hooks); }
    // The hooks that reach the rclone daemon through the bridge.
    static RemovalHooks rcloneRemovalHooks();

    // Whether the app's rclone remotes are made again after a removal (on by default).
    static bool rcloneRemotesEnabled();
    static void setRcloneRemotesEnabled(bool enabled);

Q_SIGNALS:
    void authFormBusyChanged(bool busy);

private:
    ProfileController &m_profiles;
    HostedAuth &m_auth;
    HostedProfileSync &m_login;
    bool m_authFormBusy = false;
    RemovalHooks m_removalHooks;
};

} // namespace halvane
