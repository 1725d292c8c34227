#include "account/hosted_auth.h"

#include "account/async_steps.h"
#include "account/auth_error.h"
#include "account/hosted_auth_client.h"
#include "core/logging/logger.h"
#include "core/network/client_identity.h"

namespace halvane {

namespace {

HostedAuth *g_instance = nullptr;

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

} // namespace

HostedAuth::HostedAuth(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{ }

HostedAuth::~HostedAuth()
{
    if (g_instance == this)
        g_instance = nullptr;
    // Torn down with the set-up pending: its steps are ended while their objects still live, and
    // the waiting callers are told that there is no client.
    m_tearingDown = true;
    if (m_store)
        m_store->abandonPending();
    settleWaiters(nullptr);
}

HostedAuthClient *HostedAuth::readyClient() const
{
    return m_ready ? m_client.data() : nullptr;
}

AuthSessionStore *HostedAuth::sessionStore() const
{
    return m_store.data();
}

HostedAuth *HostedAuth::instance()
{
    return g_instance;
}

void HostedAuth::setInstance(HostedAuth *auth)
{
    g_instance = auth;
}

QFuture<HostedAuthClient *> HostedAuth::startSetUp()
{
    if (m_ready)
        return QtFuture::makeReadyFuture<HostedAuthClient *>(m_client.data());
    m_config = m_dependencies.config();
    HostedAuthClient::Options options;
    options.endpoints
        = { m_config->authUrl(), m_config->restUrl(), m_config->anonymousApiKey, clientIdentityString() };
    options.autoRefreshToken = m_dependencies.autoRefreshToken;
    m_store = new AuthSessionStore(m_dependencies.onSessionSaved, *m_dependencies.clock, this);
    m_client = new HostedAuthClient(options, m_store, *m_dependencies.clock, this);
    QPointer<HostedAuth> guard(this);
    return m_client->initialize().then(appContext(), [guard]() -> HostedAuthClient * {
        if (!guard)
            return nullptr;
        guard->m_ready = true;
        return guard->m_client.data();
    });
}

QFuture<HostedAuthClient *> HostedAuth::initHostedAuth()
{
    if (m_ready)
        return QtFuture::makeReadyFuture<HostedAuthClient *>(m_client.data());
    // Each caller gets a future of its own: a future takes one continuation only, and a second
    // one attached to a shared future would cancel the first (which then has no result to read).
    auto waiter = std::make_shared<QPromise<HostedAuthClient *>>();
    waiter->start();
    m_waiters.append(waiter);
    const QFuture<HostedAuthClient *> future = waiter->future();
    if (m_setUpRunning) {
        instanceLog().fine(QStringLiteral("Initializing auth"));
        return future;
    }
    instanceLog().fine(QStringLiteral("Startup auth init"));
    m_setUpRunning = true;
    QFuture<HostedAuthClient *> started;
    try {
        started = startSetUp();
    } catch (...) {
        started = QtFuture::makeExceptionalFuture<HostedAuthClient *>(std::current_exception());
    }
    // Every end of the set-up settles the waiters with a value, never a cancelled future.
    // Torn down meanwhile: the destructor has told the waiters already.
    QPointer<HostedAuth> guard(this);
    started
        .then(appContext(),
            [guard](QFuture<HostedAuthClient *> done) {
                if (!guard)
                    return;
                try {
                    done.waitForFinished();
                    guard->settleSetUp(done.resultCount() > 0 ? done.result() : nullptr,
                        QStringLiteral("the set-up ended without a client"));
                } catch (const std::exception &error) {
                    guard->settleSetUp(nullptr, QString::fromUtf8(error.what()));
                } catch (...) {
                    guard->settleSetUp(nullptr, QStringLiteral("unknown error"));
                }
            })
        .onCanceled(appContext(), [guard] {
            if (guard)
                guard->settleSetUp(nullptr, QStringLiteral("the set-up was cancelled"));
        });
    instanceLog().fine(QStringLiteral("Initializing auth"));
    return future;
}

void HostedAuth::settleSetUp(HostedAuthClient *client, const QString &failure)
{
    m_setUpRunning = false;
    if (!client) {
        if (!m_tearingDown)
            instanceLog().warning(QStringLiteral("Auth init has failed. ") + failure + QStringLiteral(", "));
        // The next set-up makes a fresh client: only one ever serves.
        m_ready = false;
        if (m_client)
            m_client->deleteLater();
        m_client = nullptr;
        if (m_store)
            m_store->deleteLater();
        m_store = nullptr;
    }
    settleWaiters(client);
}

void HostedAuth::settleWaiters(HostedAuthClient *client)
{
    const QList<std::shared_ptr<QPromise<HostedAuthClient *>>> waiters = std::exchange(m_waiters, {});
    for (const auto &waiter : waiters) {
        waiter->addResult(client);
        waiter->finish();
    }
}

QFuture<HostedAuthClient *> HostedAuth::hostedServiceClient()
{
    return initHostedAuth().then(this, [](HostedAuthClient *client) {
        if (!client)
            throw AuthError(QStringLiteral("The hosted account service is not available"));
        return client;
    });
}

QFuture<HostedAuthClient *> hostedServiceClient()
{
    if (!HostedAuth::instance())
        return failedFuture<HostedAuthClient *>(
            AuthError(QStringLiteral("The hosted account service is not available")));
    return HostedAuth::instance()->hostedServiceClient();
}

} // namespace halvane
