/*
 * Builds the account objects in the order they depend on each other and ties them together. The
 * profile sync comes first, because the auth object hands it each saved session; the state and the
 * API are then made over both. All four are children of the services object and are freed with it.
 * Missing configuration becomes a warning and an empty string, so start-up goes on without it.
 */
#include "account/account_services.h"

#include "account/account_state.h"
#include "account/hosted_api.h"
#include "account/hosted_auth.h"
#include "account/hosted_profile.h"
#include "account/hosted_service_config.h"
#include "core/logging/logger.h"
#include "profiles/profile_controller.h"
#include "rclone/remotes/managed_remotes.h"

namespace halvane {

namespace {

// Points to the first instance made and does not own it.
AccountServices *g_services = nullptr;

QString storageEndpointOrEmpty()
{
    try {
        return hostedServiceConfig().hostedStorageEndpoint;
    } catch (const std::exception &error) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(
                QStringLiteral("Hosted storage endpoint not configured: ") + QString::fromUtf8(error.what()));
        return {};
    }
}

// Caught apart from the storage endpoint, so each value has its own warning and its own empty
// fallback.
QString apiOriginOrEmpty()
{
    try {
        return hostedServiceConfig().hostedApiOrigin;
    } catch (const std::exception &error) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Hosted API origin not configured: ") + QString::fromUtf8(error.what()));
        return {};
    }
}

} // namespace

AccountServices::AccountServices(ProfileController &profiles, UiHooks hooks, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
{
    HostedProfileSync::Hooks syncHooks;
    syncHooks.ensureRcloneRemote = [](const StorageProfile &profile) {
        // The continuation drops the remote's name to give a future without a value. It is skipped
        // when the remote fails, and the failure passes on to the caller.
        return ensureRcloneRemoteForProfileAsync(profile).then([](const QString &) {});
    };
    syncHooks.showLoadingOverlay = std::move(hooks.showLoadingOverlay);
    syncHooks.hideLoadingOverlay = std::move(hooks.hideLoadingOverlay);
    m_storageEndpoint = storageEndpointOrEmpty();
    m_login = new HostedProfileSync(profiles, m_storageEndpoint, std::move(syncHooks), this);

    HostedAuth::Dependencies dependencies;
    HostedProfileSync *login = m_login;
    dependencies.onSessionSaved
        = [login](const QString &json) { return login->updateFromSavedSession(json); };
    m_auth = new HostedAuth(std::move(dependencies), this);
    HostedAuth::setInstance(m_auth);

    // A switch to the hosted profile makes its rclone remote.
    profiles.addSwitchHook([](const StorageProfile &profile) {
        // Profiles without a managed user need no remote here, so the switch gets a finished
        // future. The hook captures nothing and so does not depend on this object's lifetime.
        if (!profile.managedUserId)
            return QtFuture::makeReadyFuture();
        return ensureRcloneRemoteForProfileAsync(profile).then([](const QString &) {});
    });
    m_state = new AccountState(profiles, *m_auth, *m_login, this);
    m_state->setRemovalHooks(AccountState::rcloneRemovalHooks());
    m_api = new HostedApi(
        HostedApi::Dependencies { .apiOrigin = apiOriginOrEmpty(), .profiles = &profiles, .auth = m_auth },
        this);

    // A second instance leaves the first in place. The auth set-up starts last, when the session
    // handler, the state and the API exist; its future is dropped.
    if (!g_services)
        g_services = this;
    (void)m_auth->initHostedAuth();
}

AccountServices::~AccountServices()
{
    // Each global is cleared only if it still points to this instance's object. The children are
    // deleted after this body, so no global is left pointing at a deleted one.
    if (g_services == this)
        g_services = nullptr;
    if (HostedAuth::instance() == m_auth)
        HostedAuth::setInstance(nullptr);
}

// Null until the first instance is made and again once that one is destroyed.
AccountServices *AccountServices::instance()
{
    return g_services;
}

} // namespace halvane
