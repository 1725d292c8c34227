/*
 * Chains the asynchronous steps that sign a user out, remove a storage profile and delete an
 * account. Account deletion runs the profile removal, which in turn runs the sign-out for a hosted
 * profile. Each step starts after the one before has succeeded, with the AccountState as context,
 * so that object has to stay alive while a chain runs. An error that no step handles skips the
 * rest of its chain and reaches the caller through the returned future.
 */
#include "account/profile_removal.h"

#include "account/account_state.h"
#include "account/auth_error.h"
#include "account/hosted_auth.h"
#include "account/hosted_auth_client.h"
#include "core/logging/logger.h"
#include "profiles/profile_controller.h"

namespace halvane {

namespace {

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QFuture<void> ready()
{
    return QtFuture::makeReadyFuture();
}

} // namespace

QFuture<void> logoutFromHostedService(AccountState &state)
{
    // One sign-out request: its auth error's text, or empty when it went through.
    const auto attempt = [&state](const QPointer<HostedAuthClient> &client) -> QFuture<QString> {
        // A client destroyed meanwhile counts as signed out: the empty text means success and
        // stops the retry.
        if (!client)
            return QtFuture::makeReadyFuture(QString());
        // Empty text stands for success, so an AuthError without a message needs a filler; other
        // exception types pass through.
        return client->signOut().then(&state, [] { return QString(); }).onFailed(&state, [](const AuthError &error) {
            return error.message().isEmpty() ? QStringLiteral("Unknown error") : error.message();
        });
    };
    return state.auth()
        .hostedServiceClient()
        .then(&state,
            [&state, attempt](HostedAuthClient *client) {
                // The client may go while a request is under way, so the later steps hold a
                // QPointer, which then turns null.
                const QPointer<HostedAuthClient> guarded(client);
                return attempt(guarded)
                    .then(&state,
                        [attempt, guarded](const QString &error) {
                            return error.isEmpty() ? QtFuture::makeReadyFuture(QString()) : attempt(guarded);
                        })
                    .unwrap()
                    .then(&state,
                        [guarded](const QString &error) -> QFuture<void> {
                            if (error.isEmpty())
                                return ready();
                            instanceLog().severe(QStringLiteral("Logout request has failed. Error: ") + error);
                            // The service may still know the session; here it ends regardless.
                            if (!guarded)
                                return ready();
                            return guarded->signOutLocally();
                        })
                    .unwrap();
            })
        .unwrap();
}

QFuture<void> removeProfileAndSignOut(AccountState &state, const StorageProfile &profile)
{
    const AccountState::RemovalHooks &hooks = state.removalHooks();
    // The steps capture the profile by value because the caller's reference may be gone when a
    // later one runs.
    return state.profiles()
        .resetStateForProfileSwitch()
        .then(&state, [&state, profile]() { return profile.managedUserId ? logoutFromHostedService(state) : ready(); })
        .unwrap()
        .then(&state,
            [hooks, profile]() {
                // Both the remote's name and the hook are optional; without either the step is a
                // finished future.
                if (profile.rcloneRemoteName && hooks.deleteRcloneRemote)
                    return hooks.deleteRcloneRemote(*profile.rcloneRemoteName);
                return ready();
            })
        .unwrap()
        .then(&state, [&state, profile]() { return state.profiles().deleteStoredProfile(profile); })
        .unwrap()
        .then(&state,
            [hooks]() {
                if (!hooks.deleteManagedRcloneRemotes)
                    return ready();
                return hooks.deleteManagedRcloneRemotes().then([](int) {});
            })
        .unwrap()
        .then(&state,
            [hooks]() {
                if (hooks.refreshRcloneRemotes && hooks.rcloneRemotesEnabled && hooks.rcloneRemotesEnabled())
                    return hooks.refreshRcloneRemotes();
                return ready();
            })
        .unwrap()
        .then(&state, [hooks]() {
            // Not reached when an earlier step's future fails, so the receiver, transfer list and
            // entry keys then stay as they are.
            if (hooks.cancelNotifyReceiver)
                hooks.cancelNotifyReceiver();
            if (hooks.resetTransferList)
                hooks.resetTransferList();
            if (hooks.clearOfflineEntryKeys)
                hooks.clearOfflineEntryKeys();
        });
}

QFuture<void> deleteAccountAndProfile(AccountState &state, const NavigateFunction &navigate)
{
    return state.auth()
        .hostedServiceClient()
        .then(&state,
            [](HostedAuthClient *client) {
                // The service goes first: if this call fails, the chain ends and the local profile
                // stays. The response's content is ignored.
                return client->rpc(QStringLiteral("delete_user"), nlohmann::json::object()).then([](const HttpResponse &) {});
            })
        .unwrap()
        .then(&state, [&state]() { return removeProfileAndSignOut(state, state.profiles().state().requireCurrent()); })
        .unwrap()
        .then(&state, [navigate]() {
            if (navigate)
                navigate(QStringLiteral("/profiles"));
        });
}

} // namespace halvane
