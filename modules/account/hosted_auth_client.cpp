#include "account/hosted_auth_client.h"

#include "account/async_steps.h"
#include "account/auth_error.h"
#include "account/auth_session_store.h"
#include "core/logging/logger.h"

#include <QMetaMethod>
#include <QPointer>
#include <QPromise>
#include <QUrlQuery>

namespace halvane {

namespace {

using Json = nlohmann::json;

// The client refreshes this long before the access token expires.
constexpr qint64 kExpiryMarginMs = 90 * 1000;
constexpr char kRecoveryMarker[] = "/PASSWORD_RECOVERY";

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QString textOf(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

MfaFactor factorFrom(const Json &json)
{
    return { textOf(json, "id"), textOf(json, "friendly_name"), textOf(json, "factor_type"),
        textOf(json, "status"), textOf(json, "created_at"), textOf(json, "updated_at") };
}

bool hasVerifiedFactor(const nlohmann::ordered_json &user)
{
    const auto it = user.find("factors");
    if (it == user.end() || !it->is_array())
        return false;
    for (const auto &factor : *it) {
        if (factor.is_object() && factor.value("status", std::string()) == "verified")
            return true;
    }
    return false;
}

qint64 nowSeconds(const Clock &clock)
{
    return clock.nowMs() / 1000;
}

} // namespace

QString authChangeEventName(AuthChangeEvent event)
{
    switch (event) {
    case AuthChangeEvent::initialSession:
        return QStringLiteral("initialSession");
    case AuthChangeEvent::signedIn:
        return QStringLiteral("signedIn");
    case AuthChangeEvent::signedOut:
        return QStringLiteral("signedOut");
    case AuthChangeEvent::tokenRefreshed:
        return QStringLiteral("tokenRefreshed");
    case AuthChangeEvent::userUpdated:
        return QStringLiteral("userUpdated");
    case AuthChangeEvent::passwordRecovery:
        return QStringLiteral("passwordRecovery");
    case AuthChangeEvent::mfaChallengeVerified:
        return QStringLiteral("mfaChallengeVerified");
    }
    return {};
}

HostedAuthClient::HostedAuthClient(Options options, AuthSessionStore *store, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(options.endpoints)
    , m_options(std::move(options))
    , m_store(store)
    , m_clock(clock)
{
    qRegisterMetaType<AuthStateEvent>();
}

HostedAuthClient::~HostedAuthClient() = default;

bool HostedAuthClient::isSessionExpired() const
{
    return m_session && m_session->isExpired(m_clock.nowMs());
}

void HostedAuthClient::notify(AuthChangeEvent event)
{
    // An initial session sent before anyone listened is kept for the first listener.
    if (event == AuthChangeEvent::initialSession)
        m_initialSessionPending
            = !isSignalConnected(QMetaMethod::fromSignal(&HostedAuthClient::authStateChanged));
    Q_EMIT authStateChanged(AuthStateEvent { event, m_session });
}

QMetaObject::Connection HostedAuthClient::subscribe(
    QObject *receiver, std::function<void(const AuthStateEvent &)> listener)
{
    const QMetaObject::Connection connection
        = connect(this, &HostedAuthClient::authStateChanged, receiver, listener);
    if (m_initialSessionPending) {
        m_initialSessionPending = false;
        const QPointer<HostedAuthClient> self(this);
        QMetaObject::invokeMethod(
            receiver,
            [self, listener] {
                if (self)
                    listener(AuthStateEvent { AuthChangeEvent::initialSession, self->m_session });
            },
            Qt::QueuedConnection);
    }
    return connection;
}

QFuture<void> HostedAuthClient::saveSession(const AuthSession &session)
{
    m_session = session;
    ++m_sessionGeneration;
    armRefreshTimer();
    return m_store->persistAuthSession(session.toJsonText());
}

QFuture<AuthSession> HostedAuthClient::adoptSession(const Json &reply, AuthChangeEvent event)
{
    const AuthSession session = AuthSession::fromTokenReply(reply, nowSeconds(m_clock));
    return saveSession(session).then(this, [this, session, event] {
        notify(event);
        return session;
    });
}

QFuture<void> HostedAuthClient::removeSession()
{
    m_session.reset();
    ++m_sessionGeneration;
    m_refreshTimer.reset();
    return m_store->clearAuthSession();
}

void HostedAuthClient::armRefreshTimer()
{
    m_refreshTimer.reset();
    if (!m_options.autoRefreshToken || !m_session)
        return;
    const qint64 due = m_session->expiresAt() * 1000 - kExpiryMarginMs - m_clock.nowMs();
    m_refreshTimer = m_clock.startTimer(std::chrono::milliseconds(std::max<qint64>(due, 0)), [this] {
        refreshSession()
            .then(this, [](const AuthSession &) {})
            .onFailed(this, [](const std::exception &error) {
                instanceLog().warning(
                    QStringLiteral("Auto refresh of the session failed: ") + QString::fromUtf8(error.what()));
            });
    });
}

QFuture<void> HostedAuthClient::initialize()
{
    m_store->initialize();
    // In the application's context with a guard: the client may go (a quit) while the store reads.
    QPointer<HostedAuthClient> guard(this);
    return m_store->hasStoredAuthSession()
        .then(appContext(),
            [guard](bool stored) -> QFuture<void> {
                if (!guard)
                    return QtFuture::makeReadyFuture();
                HostedAuthClient *self = guard.data();
                if (!stored || !self->m_store) {
                    self->notify(AuthChangeEvent::initialSession);
                    return QtFuture::makeReadyFuture();
                }
                return self->m_store->readAuthSession().then(
                    appContext(), [guard](const std::optional<QString> &text) {
                        if (!guard)
                            return;
                        HostedAuthClient *self = guard.data();
                        if (text) {
                            try {
                                self->m_session = AuthSession::fromJsonText(*text);
                                self->armRefreshTimer();
                            } catch (const std::exception &) {
                                instanceLog().warning(QStringLiteral("Error while setting initial session"));
                                self->m_session.reset();
                            }
                        }
                        self->notify(AuthChangeEvent::initialSession);
                        self->recoverSession();
                    });
            })
        .unwrap();
}

void HostedAuthClient::recoverSession()
{
    if (!m_session || m_session->expiresAt() * 1000 - kExpiryMarginMs > m_clock.nowMs())
        return;
    refreshSession()
        .then(this, [](const AuthSession &) {})
        .onFailed(this,
            [this](const AuthError &error) {
                instanceLog().warning(QStringLiteral("Error while recovering session: ") + error.message());
                // A refusal (not an outage) means the stored session is over.
                if (error.status() >= 400 && error.status() < 500)
                    removeSession().then(this, [this] { notify(AuthChangeEvent::signedOut); });
            })
        .onFailed(this, [](const std::exception &error) {
            instanceLog().warning(
                QStringLiteral("Error while recovering session: ") + QString::fromUtf8(error.what()));
        });
}

QFuture<AuthSession> HostedAuthClient::refreshSession()
{
    if (m_exchanging && !m_exchanging->isFinished()) {
        // The screen a sign-in link opens refreshes at once; it works on the exchanged session.
        return followShared(*m_exchanging, this).then(this, [this] { return refreshSession(); }).unwrap();
    }
    // Every caller follows the one running refresh with a future of its own.
    if (m_refreshing && !m_refreshing->isFinished())
        return followShared(*m_refreshing, this);
    if (!m_session) {
        instanceLog().info(QStringLiteral("Can't refresh session, no current session found."));
        return failedFuture<AuthSession>(AuthError::sessionMissing());
    }
    const QString refreshToken = m_session->refreshToken();
    const AuthApi api = m_api;
    const quint64 generation = m_sessionGeneration;
    QFuture<AuthSession> refreshing
        = onWorker(
            QThreadPool::globalInstance(), [api, refreshToken] { return api.refreshSession(refreshToken); })
              .then(this,
                  [this, generation](const Json &reply) -> QFuture<AuthSession> {
                      // Signed out, or another session saved, while the reply was on its way: the
                      // reply belongs to a session that is over and is not stored again.
                      if (generation != m_sessionGeneration) {
                          if (!m_session)
                              return failedFuture<AuthSession>(AuthError::sessionMissing());
                          return QtFuture::makeReadyFuture(*m_session);
                      }
                      return adoptSession(reply, AuthChangeEvent::tokenRefreshed);
                  })
              .unwrap();
    m_refreshing = refreshing;
    return followShared(refreshing, this);
}

QFuture<QString> HostedAuthClient::validAccessToken()
{
    if (!m_session)
        return failedFuture<QString>(AuthError::sessionMissing());
    if (m_session->expiresAt() * 1000 - kExpiryMarginMs > m_clock.nowMs())
        return QtFuture::makeReadyFuture(m_session->accessToken());
    return refreshSession().then(this, [](const AuthSession &session) { return session.accessToken(); });
}

QFuture<std::optional<QString>> HostedAuthClient::accessTokenForRest()
{
    if (!m_session)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    if (!m_session->isExpired(m_clock.nowMs()))
        return QtFuture::makeReadyFuture(std::optional<QString>(m_session->accessToken()));
    const AuthSession before = *m_session;
    return refreshSession()
        .then(this, [](const AuthSession &session) { return std::optional<QString>(session.accessToken()); })
        .onFailed(this, [this, before](const std::exception &) -> std::optional<QString> {
            // Past its expiry the old token would only be refused: the request is not sent.
            if (before.isExpired(m_clock.nowMs()))
                throw AuthError(QStringLiteral("The session has expired and could not be refreshed"), 401,
                    QStringLiteral("session_expired"));
            return before.accessToken();
        });
}

QFuture<AuthSession> HostedAuthClient::signInWithPassword(const QString &email, const QString &password)
{
    const AuthApi api = m_api;
    return onWorker(QThreadPool::globalInstance(), [api, email, password] {
        return api.signInWithPassword(email, password);
    }).then(this, [this](const Json &reply) {
          return adoptSession(reply, AuthChangeEvent::signedIn);
      }).unwrap();
}

QFuture<nlohmann::json> HostedAuthClient::signUp(
    const QString &email, const QString &password, const QString &redirectTo)
{
    const QString verifier = AuthApi::newCodeVerifier();
    const AuthApi api = m_api;
    return m_store->saveCodeVerifier(verifier)
        .then(QThreadPool::globalInstance(),
            [api, email, password, redirectTo, verifier] {
                return api.signUp(email, password, redirectTo, AuthApi::codeChallenge(verifier));
            })
        .then(this,
            [this](const Json &reply) -> QFuture<Json> {
                if (!reply.contains("access_token"))
                    return QtFuture::makeReadyFuture(reply);
                // An account that needs no confirmation signs in at once.
                return adoptSession(reply, AuthChangeEvent::signedIn)
                    .then(this, [reply](const AuthSession &) { return reply.value("user", reply); });
            })
        .unwrap();
}

QFuture<void> HostedAuthClient::resetPasswordForEmail(const QString &email, const QString &redirectTo)
{
    const QString verifier = AuthApi::newCodeVerifier();
    const AuthApi api = m_api;
    return m_store->saveCodeVerifier(verifier + QString::fromLatin1(kRecoveryMarker))
        .then(QThreadPool::globalInstance(), [api, email, redirectTo, verifier] {
            api.recover(email, redirectTo, AuthApi::codeChallenge(verifier));
        });
}

QFuture<void> HostedAuthClient::updateUser(const std::optional<QString> &password, const nlohmann::json &data)
{
    Json body { { "data", data } };
    if (password)
        body["password"] = password->toStdString();
    return updateUserWith(body);
}

QFuture<void> HostedAuthClient::updateUserEmail(const QString &email)
{
    return updateUserWith(Json { { "email", email.toStdString() } });
}

QFuture<void> HostedAuthClient::verifyPassword(const QString &password)
{
    if (!m_session)
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(AuthError::sessionMissing()));
    const AuthApi api = m_api;
    const QString email = m_session->userEmail();
    return onWorker(QThreadPool::globalInstance(), [api, email, password] {
        const Json probe = api.signInWithPassword(email, password);
        const auto token = probe.find("access_token");
        // The probe's own session is not kept; the user's current one stays as it was.
        if (token != probe.end() && token->is_string())
            api.logoutLocal(QString::fromStdString(token->get<std::string>()));
    }).then(this, [] {});
}

QFuture<void> HostedAuthClient::updateUserWith(const nlohmann::json &body)
{
    const AuthApi api = m_api;
    return validAccessToken()
        .then(QThreadPool::globalInstance(),
            [api, body](const QString &token) { return api.updateUser(token, body); })
        .then(this,
            [this](const Json &user) -> QFuture<void> {
                if (!m_session)
                    return QtFuture::makeReadyFuture();
                return saveSession(m_session->withUser(user)).then(this, [this] {
                    notify(AuthChangeEvent::userUpdated);
                });
            })
        .unwrap();
}

QFuture<AuthSession> HostedAuthClient::exchangeCodeForSession(const QUrl &link)
{
    const QString code = QUrlQuery(link).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const AuthApi api = m_api;
    // Settled by the exchange's own last steps, success or failure.
    auto settled = std::make_shared<QPromise<void>>();
    settled->start();
    m_exchanging = settled->future();
    // A link of a password reset signs in as the recovery of the password (its verifier was stored
    // with the recovery marker): the event says so, and the screens ask for the new password.
    auto stored = std::make_shared<QString>();
    auto recovery = std::make_shared<bool>(false);
    return m_store->readCodeVerifier()
        .then(QThreadPool::globalInstance(),
            [api, code, stored, recovery](const std::optional<QString> &value) {
                *stored = value.value_or(QString());
                *recovery = stored->endsWith(QLatin1String(kRecoveryMarker));
                const QString verifier = stored->section(QLatin1Char('/'), 0, 0);
                if (verifier.isEmpty())
                    throw AuthError(
                        QStringLiteral("PKCE code verifier not found in storage. This can happen if the auth "
                                       "flow was initiated in a different browser or device, or if the "
                                       "storage was cleared."),
                        400, QStringLiteral("pkce_code_verifier_not_found"));
                return api.exchangeCode(code, verifier);
            })
        .then(this,
            [this, recovery](const Json &reply) {
                return adoptSession(
                    reply, *recovery ? AuthChangeEvent::passwordRecovery : AuthChangeEvent::signedIn);
            })
        .unwrap()
        .then(this,
            [this, stored](const AuthSession &session) {
                // Spent only now: a failed exchange leaves it for the link that is still to come.
                return m_store->removeCodeVerifier(*stored).then(this, [session] { return session; });
            })
        .unwrap()
        .then(this,
            [settled](const AuthSession &session) {
                settled->finish();
                return session;
            })
        .onFailed(this, [settled](const std::exception &) -> AuthSession {
            settled->finish();
            throw;
        });
}

QFuture<AssuranceLevels> HostedAuthClient::assuranceLevels()
{
    if (!m_session)
        return QtFuture::makeReadyFuture(AssuranceLevels {});
    AssuranceLevels levels;
    levels.currentLevel = m_session->assuranceLevel();
    levels.nextLevel = hasVerifiedFactor(m_session->user()) ? QStringLiteral("aal2") : levels.currentLevel;
    return QtFuture::makeReadyFuture(levels);
}

QFuture<FactorList> HostedAuthClient::listFactors()
{
    const AuthApi api = m_api;
    return validAccessToken()
        .then(QThreadPool::globalInstance(), [api](const QString &token) { return api.getUser(token); })
        .then(this, [](const Json &user) {
            FactorList list;
            if (user.contains("factors") && user["factors"].is_array()) {
                for (const Json &entry : user["factors"]) {
                    const MfaFactor factor = factorFrom(entry);
                    list.all.append(factor);
                    if (factor.status == QLatin1String("verified")
                        && factor.factorType == QLatin1String("totp"))
                        list.totp.append(factor);
                }
            }
            return list;
        });
}

QFuture<TotpEnrolment> HostedAuthClient::enrollTotp(const QString &friendlyName, const QString &issuer)
{
    const AuthApi api = m_api;
    return validAccessToken()
        .then(QThreadPool::globalInstance(),
            [api, friendlyName, issuer](
                const QString &token) { return api.enrollTotp(token, friendlyName, issuer); })
        .then(this, [](const Json &reply) {
            const Json totp = reply.value("totp", Json::object());
            return TotpEnrolment { textOf(reply, "id"), textOf(reply, "friendly_name"),
                textOf(totp, "secret"), textOf(totp, "uri"), textOf(totp, "qr_code") };
        });
}

QFuture<QString> HostedAuthClient::challengeFactor(const QString &factorId)
{
    const AuthApi api = m_api;
    return validAccessToken()
        .then(QThreadPool::globalInstance(),
            [api, factorId](const QString &token) { return api.challengeFactor(token, factorId); })
        .then(this, [](const Json &reply) { return textOf(reply, "id"); });
}

QFuture<AuthSession> HostedAuthClient::verifyChallenge(
    const QString &factorId, const QString &challengeId, const QString &code)
{
    const AuthApi api = m_api;
    return validAccessToken()
        .then(QThreadPool::globalInstance(),
            [api, factorId, challengeId, code](
                const QString &token) { return api.verifyFactor(token, factorId, challengeId, code); })
        .then(this,
            [this](const Json &reply) { return adoptSession(reply, AuthChangeEvent::mfaChallengeVerified); })
        .unwrap();
}

QFuture<void> HostedAuthClient::unenrollFactor(const QString &factorId)
{
    const AuthApi api = m_api;
    return validAccessToken().then(QThreadPool::globalInstance(),
        [api, factorId](const QString &token) { (void)api.unenrollFactor(token, factorId); });
}

QFuture<void> HostedAuthClient::signOut()
{
    if (!m_session)
        return signOutLocally();
    const AuthApi api = m_api;
    const QString token = m_session->accessToken();
    return onWorker(QThreadPool::globalInstance(), [api, token] {
        try {
            api.logout(token);
        } catch (const AuthError &error) {
            // The service no longer knows the session: it is over there already.
            if (error.status() != 401 && error.status() != 403 && error.status() != 404)
                throw;
        }
    }).then(this, [this] {
          return signOutLocally();
      }).unwrap();
}

QFuture<void> HostedAuthClient::signOutLocally()
{
    return removeSession().then(this, [this] { notify(AuthChangeEvent::signedOut); });
}

QFuture<HttpResponse> HostedAuthClient::rpc(
    const QString &name, const nlohmann::json &arguments, HttpHeaders headers)
{
    const AuthApi api = m_api;
    return accessTokenForRest().then(
        QThreadPool::globalInstance(), [api, name, arguments, headers](const std::optional<QString> &token) {
            return api.rpc(name, arguments, headers, token);
        });
}

} // namespace halvane
