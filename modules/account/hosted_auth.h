#pragma once

#include "account/auth_session_store.h"
#include "account/hosted_service_config.h"
#include "core/util/clock.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class HostedAuthClient;

// The process-wide set-up of the hosted auth client. The set-up runs once and is shared by every
// caller through its stored future; a failed set-up is forgotten, so the next caller tries again.
// Lives on the UI thread.
class HostedAuth : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        // Where the service is; read at each set-up attempt (it may raise AppConfigError).
        std::function<HostedServiceConfig()> config = hostedServiceConfig;
        // The second step of each saved session: the hosted profile update.
        AuthSessionStore::SessionSavedHook onSessionSaved;
        Clock *clock = &systemClock();
        bool autoRefreshToken = true;
    };

    explicit HostedAuth(Dependencies dependencies, QObject *parent = nullptr);
    ~HostedAuth() override;

    // The process's instance (installed at start-up), or none.
    static HostedAuth *instance();
    static void setInstance(HostedAuth *auth);

    // The ready client, or nullptr when the set-up failed (logged as "Auth init has failed. ").
    QFuture<HostedAuthClient *> initHostedAuth();
    // The client, set up first when needed; fails with AuthError when the set-up failed.
    QFuture<HostedAuthClient *> hostedServiceClient();

    // The client once a set-up has succeeded, else nullptr.
    HostedAuthClient *readyClient() const { return m_ready ? m_client : nullptr; }
    AuthSessionStore *sessionStore() const { return m_store; }
    // The configuration of the last set-up attempt.
    const std::optional<HostedServiceConfig> &config() const { return m_config; }

private:
    QFuture<HostedAuthClient *> startSetUp();

    Dependencies m_dependencies;
    std::optional<QFuture<HostedAuthClient *>> m_setUp;
    // A future takes one continuation only (a second replaces the first): every caller waits on
    // a promise of its own, which the one set-up fulfils.
    QList<std::shared_ptr<QPromise<HostedAuthClient *>>> m_waiting;
    std::optional<HostedServiceConfig> m_config;
    AuthSessionStore *m_store = nullptr;
    HostedAuthClient *m_client = nullptr;
    bool m_ready = false;
};

// The process's client (HostedAuth::instance()); fails with AuthError without an instance.
QFuture<HostedAuthClient *> hostedServiceClient();

} // namespace halvane
