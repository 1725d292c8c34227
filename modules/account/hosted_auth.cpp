#include "account/hosted_auth.h"

#include "account/async_steps.h"
#include "account/auth_error.h"
#include "account/hosted_auth_client.h"
#include "core/logging/logger.h"
#include "core/network/client_identity.h"

#include <utility>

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
        return QtFuture::makeReadyFuture(m_client);
    m_config = m_dependencies.config();
    HostedAuthClient::Options options;
    options.endpoints
        = { m_config->authUrl(), m_config->restUrl(), m_config->anonymousApiKey, clientIdentityString() };
    options.autoRefreshToken = m_dependencies.autoRefreshToken;
    m_store = new AuthSessionStore(m_dependencies.onSessionSaved, *m_dependencies.clock, this);
    m_client = new HostedAuthClient(options, m_store, *m_dependencies.clock, this);
    return m_client->initialize().then(this, [this] {
        m_ready = true;
        return m_client;
    });
}

QFuture<HostedAuthClient *> HostedAuth::initHostedAuth()
{
    // A set-up that failed before its handler could forget it is forgotten here.
    if (m_setUp && m_setUp->isFinished() && !m_setUp->isCanceled() && m_setUp->resultCount() > 0
        && m_setUp->result() == nullptr)
        m_setUp.reset();
    if (!m_setUp) {
        instanceLog().fine(QStringLiteral("Startup auth init"));
        QFuture<HostedAuthClient *> started;
        try {
            started = startSetUp();
        } catch (...) {
            started = QtFuture::makeExceptionalFuture<HostedAuthClient *>(std::current_exception());
        }
        m_setUp = started
                      .onFailed(this,
                          [this](const std::exception &error) -> HostedAuthClient * {
                              instanceLog().warning(QStringLiteral("Auth init has failed. ")
                                  + QString::fromUtf8(error.what()) + QStringLiteral(", "));
                              m_setUp.reset();
                              // The next set-up makes a fresh client: only one ever serves.
                              if (m_client)
                                  m_client->deleteLater();
                              m_client = nullptr;
                              if (m_store)
                                  m_store->deleteLater();
                              m_store = nullptr;
                              return nullptr;
                          })
                      .then(this, [this](HostedAuthClient *client) {
                          const auto waiting = std::exchange(m_waiting, {});
                          for (const auto &promise : waiting) {
                              promise->addResult(client);
                              promise->finish();
                          }
                          return client;
                      });
    }
    instanceLog().fine(QStringLiteral("Initializing auth"));
    if (m_setUp->isFinished() && !m_setUp->isCanceled() && m_setUp->resultCount() > 0)
        return QtFuture::makeReadyFuture(m_setUp->result());
    auto promise = std::make_shared<QPromise<HostedAuthClient *>>();
    promise->start();
    m_waiting.append(promise);
    return promise->future();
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
