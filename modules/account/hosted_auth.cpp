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
    // Torn down with the set-up pending: its continuations die with this object, so the waiting
    // callers are told here that there is no client.
    if (m_pending && !m_pending->future().isFinished()) {
        m_pending->addResult(static_cast<HostedAuthClient *>(nullptr));
        m_pending->finish();
    }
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
    return m_client->initialize().then(this, [this] {
        m_ready = true;
        return m_client.data();
    });
}

QFuture<HostedAuthClient *> HostedAuth::initHostedAuth()
{
    // A set-up that failed before its handler could forget it is forgotten here.
    if (m_setUp && m_setUp->isFinished() && m_setUp->resultCount() > 0 && m_setUp->result() == nullptr)
        m_setUp.reset();
    if (m_setUp) {
        instanceLog().fine(QStringLiteral("Initializing auth"));
        return *m_setUp;
    }
    instanceLog().fine(QStringLiteral("Startup auth init"));
    QFuture<HostedAuthClient *> started;
    try {
        started = startSetUp();
    } catch (...) {
        started = QtFuture::makeExceptionalFuture<HostedAuthClient *>(std::current_exception());
    }
    // Callers get a future that always ends with a value (the client, or none when the set-up
    // failed, was cancelled or outlived this object), never a cancelled one: a cancelled
    // future has no result to read.
    m_pending = std::make_shared<QPromise<HostedAuthClient *>>();
    m_pending->start();
    m_setUp = m_pending->future();
    // A set-up that fails at once is forgotten before this returns.
    const QFuture<HostedAuthClient *> future = *m_setUp;
    const std::shared_ptr<QPromise<HostedAuthClient *>> promise = m_pending;
    started
        .then(this,
            [this, promise](QFuture<HostedAuthClient *> done) {
                try {
                    done.waitForFinished();
                    settleSetUp(promise, done.resultCount() > 0 ? done.result() : nullptr,
                        QStringLiteral("the set-up ended without a client"));
                } catch (const std::exception &error) {
                    settleSetUp(promise, nullptr, QString::fromUtf8(error.what()));
                } catch (...) {
                    settleSetUp(promise, nullptr, QStringLiteral("unknown error"));
                }
            })
        .onCanceled(this,
            [this, promise] { settleSetUp(promise, nullptr, QStringLiteral("the set-up was cancelled")); });
    instanceLog().fine(QStringLiteral("Initializing auth"));
    return future;
}

void HostedAuth::settleSetUp(const std::shared_ptr<QPromise<HostedAuthClient *>> &promise,
    HostedAuthClient *client, const QString &failure)
{
    if (promise->future().isFinished())
        return;
    if (!client) {
        instanceLog().warning(QStringLiteral("Auth init has failed. ") + failure + QStringLiteral(", "));
        if (m_pending == promise) {
            m_setUp.reset();
            m_pending.reset();
        }
        // The next set-up makes a fresh client: only one ever serves.
        m_ready = false;
        if (m_client)
            m_client->deleteLater();
        m_client = nullptr;
        if (m_store)
            m_store->deleteLater();
        m_store = nullptr;
    }
    promise->addResult(client);
    promise->finish();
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
