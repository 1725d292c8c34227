#include "account/account_state.h"

#include "profiles/profile_store.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/remotes/managed_remotes.h"

#include <QJsonObject>

#include <atomic>

namespace halvane {

namespace {

std::atomic<bool> g_rcloneRemotesEnabled { true };

} // namespace

bool AccountState::rcloneRemotesEnabled()
{
    return g_rcloneRemotesEnabled.load();
}

void AccountState::setRcloneRemotesEnabled(bool enabled)
{
    g_rcloneRemotesEnabled.store(enabled);
}

AccountState::AccountState(ProfileController &profiles, HostedAuth &auth, HostedProfileSync &login, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_auth(auth)
    , m_login(login)
{ }

void AccountState::setAuthFormBusy(bool busy)
{
    m_authFormBusy = busy;
    Q_EMIT authFormBusyChanged(busy);
}

AccountState::RemovalHooks AccountState::rcloneRemovalHooks()
{
    RemovalHooks hooks;
    hooks.deleteRcloneRemote = [](const QString &name) {
        return runInRcloneWorker([name] {
            (void)callRcloneRpc(getRcloneBridge(), QStringLiteral("config/delete"), QJsonObject { { QStringLiteral("name"), name } });
        });
    };
    hooks.deleteManagedRcloneRemotes = [] { return deleteManagedRcloneRemotesAsync(); };
    hooks.rcloneRemotesEnabled = [] { return rcloneRemotesEnabled(); };
    hooks.refreshRcloneRemotes = [] {
        return runInRcloneWorker([] {
            RcloneBridge &bridge = getRcloneBridge();
            for (const StorageProfile &profile : ProfileStore().listStoredProfiles()) {
                // rclone profiles are the user's own remotes, and some profiles rclone cannot serve.
                if (profile.rcloneRemoteName || rcloneUnsupportedReason(profile))
                    continue;
                (void)ensureRcloneRemoteForProfile(bridge, profile);
            }
        });
    };
    return hooks;
}

} // namespace halvane
