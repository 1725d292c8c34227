#pragma once

#include "account/auth_api.h"
#include "account/auth_session.h"
#include "core/util/clock.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace halvane {

class AuthSessionStore;

// The kinds of auth-state event, named as the client names them.
enum class AuthChangeEvent {
    initialSession,
    signedIn,
    signedOut,
    tokenRefreshed,
    userUpdated,
    passwordRecovery,
    mfaChallengeVerified,
};
QString authChangeEventName(AuthChangeEvent event);

struct AuthStateEvent
{
    AuthChangeEvent event;
    std::optional<AuthSession> session;
};

// "aal1" (password only) or "aal2" (second factor passed); empty when unknown.
struct AssuranceLevels
{
    QString currentLevel;
    QString nextLevel;
    // The account needs a second factor: next is aal2 while current is not.
    bool needsSecondFactor() const
    {
        return nextLevel == QLatin1String("aal2") && currentLevel != QLatin1String("aal2");
    }
};

struct MfaFactor
{
    QString id;
    QString friendlyName;
    QString factorType;
    QString status;
    QString createdAt;
    QString updatedAt;
};

struct FactorList
{
    QList<MfaFactor> all;
    // Type "totp" and status "verified", in the service's order.
    QList<MfaFactor> totp;
};

struct TotpEnrolment
{
    QString id;
    QString friendlyName;
    // Base32, for the authenticator app; never logged.
    QString secret;
    QString uri;
    QString qrCode;
};

// The hosted authentication service's client: one per process, on the UI thread. Requests run
// on workers; every future completes on this object's thread and fails with AuthError for the
// service's refusals. Each new or refreshed session is saved through the AuthSessionStore before
// its event is sent; sign-out stores "empty". The session refreshes itself 90 s before it
// expires. Tokens never reach a log line or an error text.
class HostedAuthClient : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        AuthApi::Endpoints endpoints;
        bool autoRefreshToken = true;
    };

    HostedAuthClient(
        Options options, AuthSessionStore *store, Clock &clock = systemClock(), QObject *parent = nullptr);
    ~HostedAuthClient() override;

    // Reads the stored session, sends initialSession, and then (not awaited) refreshes a stored
    // session that has expired.
    QFuture<void> initialize();

    std::optional<AuthSession> currentSession() const { return m_session; }
    // Changes with every session saved or removed: work that read the session before waiting
    // compares it afterwards, so that a late reply never writes back a replaced session.
    quint64 sessionGeneration() const { return m_sessionGeneration; }

    // Follows the auth state: every later event and, when initialize sent initialSession before
    // anyone listened, the current state as initialSession to this first listener (on the next
    // turn of the event loop), so a screen that subscribes late still learns of a stored session.
    QMetaObject::Connection subscribe(
        QObject *receiver, std::function<void(const AuthStateEvent &)> listener);
    bool isSessionExpired() const;
    const AuthApi &api() const { return m_api; }

    QFuture<AuthSession> signInWithPassword(const QString &email, const QString &password);
    // The new user (awaiting e-mail confirmation); the mailed link leads to redirectTo with a code.
    QFuture<nlohmann::json> signUp(const QString &email, const QString &password, const QString &redirectTo);
    QFuture<void> resetPasswordForEmail(const QString &email, const QString &redirectTo);
    // Changes the signed-in user: the new password when given, and the data map.
    QFuture<void> updateUser(const std::optional<QString> &password, const nlohmann::json &data);
    // Asks the service to move the account to that address; both mailboxes get a confirmation link.
    QFuture<void> updateUserEmail(const QString &email);
    // Checks the signed-in user's password without touching the current session: a sign-in of
    // its own whose session is ended again at once. Fails with the service's AuthError (wrong
    // password) or "Auth session missing!".
    QFuture<void> verifyPassword(const QString &password);
    // The "code" of a sign-in link becomes a session (PKCE); signedIn follows.
    QFuture<AuthSession> exchangeCodeForSession(const QUrl &link);
    // Fails with "Auth session missing!" when there is no session.
    QFuture<AuthSession> refreshSession();
    QFuture<AssuranceLevels> assuranceLevels();
    QFuture<FactorList> listFactors();
    QFuture<TotpEnrolment> enrollTotp(const QString &friendlyName, const QString &issuer);
    // The challenge id.
    QFuture<QString> challengeFactor(const QString &factorId);
    // The session, raised to aal2, is saved; mfaChallengeVerified follows.
    QFuture<AuthSession> verifyChallenge(
        const QString &factorId, const QString &challengeId, const QString &code);
    QFuture<void> unenrollFactor(const QString &factorId);
    // Ends the session on the service, then locally ("empty" stored, signedOut sent). A refusal
    // with 401, 403 or 404 counts as signed out; other failures leave the local session as is.
    QFuture<void> signOut();
    // Ends the session here only, whatever the service knows.
    QFuture<void> signOutLocally();
    // A procedure of the hosted database ("/rest/v1/rpc/NAME") with the REST headers. An expired
    // session is refreshed first; when that fails and the token is past its expiry, nothing is sent.
    QFuture<HttpResponse> rpc(const QString &name, const nlohmann::json &arguments, HttpHeaders headers = {});

Q_SIGNALS:
    void authStateChanged(const halvane::AuthStateEvent &event);

private:
    QFuture<void> updateUserWith(const nlohmann::json &body);
    QFuture<void> saveSession(const AuthSession &session);
    // A token reply becomes the session: saved, then the event sent.
    QFuture<AuthSession> adoptSession(const nlohmann::json &reply, AuthChangeEvent event);
    QFuture<void> removeSession();
    void notify(AuthChangeEvent event);
    void armRefreshTimer();
    void recoverSession();
    // The access token for a request that needs the session, refreshed when it has expired.
    QFuture<QString> validAccessToken();
    QFuture<std::optional<QString>> accessTokenForRest();

    AuthApi m_api;
    Options m_options;
    AuthSessionStore *m_store;
    Clock &m_clock;
    std::optional<AuthSession> m_session;
    quint64 m_sessionGeneration = 0;
    std::optional<QFuture<AuthSession>> m_refreshing;
    // A link exchange in flight: a refresh asked meanwhile waits for its session.
    std::optional<QFuture<void>> m_exchanging;
    std::unique_ptr<ClockTimer> m_refreshTimer;
    bool m_initialSessionPending = false;
};

} // namespace halvane

Q_DECLARE_METATYPE(halvane::AuthStateEvent)
