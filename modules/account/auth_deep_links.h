#pragma once

#include "account/hosted_auth_client.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

namespace halvane {

class HostedAuth;
class HostedProfileSync;

using NavigateFunction = std::function<void(const QString &route)>;

// The links of the "halvane" URL scheme that lead somewhere.
inline constexpr char kPasswordChangeLink[] = "halvane://halvane/password-change";
inline constexpr char kLoginLink[] = "halvane://halvane/login";
inline constexpr char kSyncLink[] = "halvane://sync";

// A PKCE sign-in link: "halvane://halvane/login" or "halvane://halvane/password-change" (the
// redirects the sign-up and reset requests name) with a non-empty "code" in the query.
bool isAuthCallbackLink(const QUrl &link);

// For every incoming "halvane" link: a sign-in link's code goes to the client for exchange (not
// awaited; the outcome comes as auth-state events), and the three known links open their route.
// True when the link matched a route. Links are logged without their query, where codes live;
// nothing here switches the profile or signs in by itself.
bool matchUriAndRedirect(const NavigateFunction &navigate, const QString &link, HostedAuth *auth);

// Calls the handler with every auth-state event from the moment the client is ready until this
// object is destroyed.
class AuthStateSubscription : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const AuthStateEvent &event)>;

    AuthStateSubscription(HostedAuth &auth, Handler handler, QObject *parent = nullptr);
    // The client, once ready.
    HostedAuthClient *client() const { return m_client; }

private:
    Handler m_handler;
    QPointer<HostedAuthClient> m_client;
};

// The sign-in screen's listener: into the hosted profile after a sign-in, to the MFA check when
// the account needs a second factor, to the set-new-password screen after a recovery link.
class SignInAuthListener : public QObject
{
    Q_OBJECT

public:
    SignInAuthListener(HostedAuth &auth, HostedProfileSync &login, NavigateFunction navigate, QObject *parent = nullptr);

    void routeOnAuthStateChange(const AuthStateEvent &event);

private:
    HostedAuth &m_auth;
    HostedProfileSync &m_login;
    NavigateFunction m_navigate;
    AuthStateSubscription *m_subscription;
};

} // namespace halvane
