#include "account/auth_deep_links.h"

#include "account/async_steps.h"
#include "account/hosted_auth.h"
#include "account/hosted_profile.h"
#include "core/logging/logger.h"
#include "core/network/redaction.h"

#include <QUrlQuery>

namespace halvane {

namespace {

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

struct LinkRoute
{
    const char *prefix;
    const char *logText;
    const char *route;
};

// Tested in this order: the first prefix that matches wins.
constexpr LinkRoute kLinkRoutes[] = {
    { kPasswordChangeLink, "Password change match", "/password-change" },
    { kLoginLink, "Login match", "/login" },
    { kSyncLink, "Sync deeplink", "/sync" },
};

} // namespace

bool isAuthCallbackLink(const QUrl &link)
{
    // Only the two redirects our sign-up and reset requests name carry a code to exchange; any
    // other link with "code=" (a web page's, a made-up one) would spend the pending verifier.
    if (link.scheme() != QLatin1String("halvane") || link.host() != QLatin1String("halvane")
        || !link.userInfo().isEmpty() || link.port() != -1 || link.hasFragment())
        return false;
    const QString path = link.path();
    if (path != QLatin1String("/login") && path != QLatin1String("/password-change"))
        return false;
    const QUrlQuery query(link);
    return query.hasQueryItem(QStringLiteral("code"))
        && !query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).isEmpty();
}

bool matchUriAndRedirect(const NavigateFunction &navigate, const QString &link, HostedAuth *auth)
{
    instanceLog().info(QStringLiteral("matchUriAndRedirect: ") + redactShareLink(link));
    QString trimmed = link;
    if (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QUrl parsed(trimmed);
    if (parsed.isValid() && isAuthCallbackLink(parsed)) {
        instanceLog().info(QStringLiteral("_isAuthCallbackDeeplink: ") + redactUrl(link));
        if (auth) {
            const auto exchange = [parsed](HostedAuthClient *client) { return client->exchangeCodeForSession(parsed); };
            // A ready client starts at once, so that the screen the link opens finds the exchange running.
            QFuture<AuthSession> exchanged = auth->readyClient()
                ? exchange(auth->readyClient())
                : auth->hostedServiceClient().then(auth, exchange).unwrap();
            exchanged.then([](const AuthSession &) {}).onFailed([](const std::exception &error) {
                instanceLog().warning(QStringLiteral("Sign-in link exchange failed: ") + QString::fromUtf8(error.what()));
            });
        }
    }
    for (const LinkRoute &entry : kLinkRoutes) {
        if (link.startsWith(QLatin1String(entry.prefix))) {
            instanceLog().info(QString::fromLatin1(entry.logText));
            if (navigate)
                navigate(QString::fromLatin1(entry.route));
            return true;
        }
    }
    return false;
}

AuthStateSubscription::AuthStateSubscription(HostedAuth &auth, Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    const QPointer<AuthStateSubscription> self(this);
    auth.hostedServiceClient()
        .then(appContext(),
            [self](HostedAuthClient *client) {
                if (!self)
                    return;
                self->m_client = client;
                // A client that started before this subscription gives its current state once.
                client->subscribe(self, [subscription = self.data()](const AuthStateEvent &event) {
                    subscription->m_handler(event);
                });
            })
        .onFailed(appContext(), [](const std::exception &) {
            // Without the service there are no events to follow.
        });
}

SignInAuthListener::SignInAuthListener(
    HostedAuth &auth, HostedProfileSync &login, NavigateFunction navigate, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_login(login)
    , m_navigate(std::move(navigate))
    , m_subscription(new AuthStateSubscription(auth, [this](const AuthStateEvent &event) { routeOnAuthStateChange(event); }, this))
{ }

void SignInAuthListener::routeOnAuthStateChange(const AuthStateEvent &event)
{
    switch (event.event) {
    case AuthChangeEvent::initialSession:
    case AuthChangeEvent::tokenRefreshed:
    case AuthChangeEvent::userUpdated:
        (void)m_login.handleLoginManaged(m_auth, event.event);
        break;
    case AuthChangeEvent::signedIn: {
        HostedAuthClient *client = m_subscription->client();
        if (!client)
            break;
        const QPointer<SignInAuthListener> self(this);
        client->assuranceLevels()
            .then(appContext(),
                [self](const AssuranceLevels &levels) {
                    if (!self)
                        return;
                    if (levels.needsSecondFactor())
                        self->m_navigate(QStringLiteral("/mfa/verify"));
                    else
                        (void)self->m_login.handleLoginManaged(self->m_auth, AuthChangeEvent::signedIn);
                })
            .onFailed(appContext(), [](const std::exception &) {
                // The level is unknown: nothing is shown.
            });
        break;
    }
    case AuthChangeEvent::passwordRecovery:
        m_navigate(QStringLiteral("/password-change"));
        break;
    case AuthChangeEvent::signedOut:
    case AuthChangeEvent::mfaChallengeVerified:
        break;
    }
}

} // namespace halvane
