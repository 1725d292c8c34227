/*
 * Runs one browser sign-in at a time, from asking rclone for the provider's address to handing
 * back the code. loginRcloneRemoteInBrowser starts a worker, then opens the catcher, the timer and
 * the browser in that order; handleRedirect or handleTimeout carries on from there. The state of a
 * run sits in a Session shared by the callbacks, whose ended flag keeps the future from being
 * finished twice. Session and the statics are used without locks, so they belong to the object's
 * own thread, and workers get copies.
 */
#include "rclone/oauth/oauth_sign_in.h"

#include "core/logging/logger.h"
#include "core/network/redaction.h"
#include "profiles/timeout_error.h"
#include "rclone/oauth/oauth_authorization.h"
#include "rclone/oauth/oauth_redirect_catcher.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/daemon/rclone_worker.h"

#include <QPromise>

namespace halvane {

namespace {

// Strips one leading prefix: "Exception: no token" is shown as "no token".
QString withoutExceptionPrefix(const QString &text)
{
    static const QString prefix = QStringLiteral("Exception: ");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

void call(const std::function<void(const QString &)> &hook, const QString &text)
{
    if (hook)
        hook(text);
}

} // namespace

struct RcloneOAuthSignIn::Session
{
    QString type;
    QString remoteName;
    bool update = false;
    QString continuationState;
    QPromise<bool> promise;
    std::unique_ptr<OAuthRedirectCatcher> catcher;
    std::unique_ptr<ClockTimer> timer;
    bool ended = false;
};

// The sign-in whose catcher owns the port, whichever object started it.
static std::weak_ptr<void> s_activeSession;
// Holds the session weakly, so this static does not keep a finished sign-in alive; calling it
// after the session is gone does nothing.
static std::function<void()> s_endActiveSession;

RcloneOAuthSignIn::RcloneOAuthSignIn(OAuthSignInNotices notices, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_notices(std::move(notices))
    , m_clock(clock)
{ }

// m_session is the latest one; an earlier sign-in of this object was ended when the later one
// began.
RcloneOAuthSignIn::~RcloneOAuthSignIn()
{
    if (m_session)
        endSession(m_session, std::make_exception_ptr(RcloneError(QStringLiteral("The sign-in was closed"))));
}

// The flag is set first, so a redirect already queued for this thread is dropped by
// handleRedirect. The promise finishes last: code waiting on the future then finds the timer gone
// and the port released.
void RcloneOAuthSignIn::endSession(const std::shared_ptr<Session> &session, std::exception_ptr failure)
{
    if (session->ended)
        return;
    session->ended = true;
    session->timer.reset();
    if (session->catcher)
        session->catcher->close();
    if (failure)
        session->promise.setException(failure);
    session->promise.finish();
}

bool RcloneOAuthSignIn::isWaitingForRedirect() const
{
    return m_session && !m_session->ended && m_session->catcher && m_session->catcher->isListening();
}

QFuture<bool> RcloneOAuthSignIn::loginRcloneRemoteInBrowser(
    const QString &type, const QString &remoteName, bool update, const QJsonObject &parameters)
{
    // One sign-in at a time: the one before gives up the port before rclone is asked for the
    // address, which needs the port for a moment.
    if (s_endActiveSession && !s_activeSession.expired())
        s_endActiveSession();

    auto session = std::make_shared<Session>();
    session->type = type;
    session->remoteName = remoteName;
    session->update = update;
    session->promise.start();
    QFuture<bool> result = session->promise.future();
    m_session = session;
    s_activeSession = session;
    s_endActiveSession = [weak = std::weak_ptr<Session>(session)] {
        if (const auto running = weak.lock())
            endSession(
                running, std::make_exception_ptr(RcloneError(QStringLiteral("Another sign-in has started"))));
    };

    runInRcloneWorker([type, remoteName, update, parameters] {
        return startRcloneOAuth(getRcloneBridge(), type, remoteName, update, parameters);
    })
        .then(this,
            [this, session](const RcloneOAuthStart &start) {
                // The sign-in may have been ended while the worker ran; opening a catcher now
                // could take the port from its successor.
                if (session->ended)
                    return;
                session->continuationState = start.continuationState;
                session->catcher = std::make_unique<OAuthRedirectCatcher>(start.expectedState);
                connect(session->catcher.get(), &OAuthRedirectCatcher::redirected, this,
                    [this, session](const OAuthRedirectEvent &event) {
                        handleRedirect(session, event.code, event.hostname);
                    });
                connect(session->catcher.get(), &OAuthRedirectCatcher::codeMissing, this, [] {
                    Logger::get(QLatin1String(kRcloneLoggerName))
                        .warning(QStringLiteral("The sign-in redirect carried no code"));
                });
                // Listening comes before the browser, so that even an immediate redirect finds the
                // port open. A taken port throws here and lands in onFailed, before a timer or
                // page exists.
                session->catcher->listen();
                // Started only now, so the time rclone needed to give the address does not count
                // against the limit.
                session->timer
                    = m_clock.startTimer(kInactivityLimit, [this, session] { handleTimeout(session); });
                const QUrl url(start.authorizationUrl);
                if (m_notices.openUrl)
                    m_notices.openUrl(url);
                Q_EMIT browserOpened(url);
            })
        .onFailed(this, [session] { endSession(session, std::current_exception()); });
    return result;
}

void RcloneOAuthSignIn::handleTimeout(const std::shared_ptr<Session> &session)
{
    if (session->ended)
        return;
    call(m_notices.showErrorToast, QStringLiteral("Inactivity timeout. You need to finalize website login."));
    // The sign-in is over: a redirect after this must not configure a remote behind its back.
    endSession(session,
        std::make_exception_ptr(TimeoutError(
            QStringLiteral("No sign-in redirect arrived within %1 seconds").arg(kInactivityLimit.count()))));
}

void RcloneOAuthSignIn::handleRedirect(
    const std::shared_ptr<Session> &session, const QString &code, const std::optional<QString> &hostname)
{
    if (session->ended)
        return;
    // The timer goes before the token exchange, which may outlast what is left of the limit; a
    // timeout now would fail a sign-in the user has completed.
    session->timer.reset();
    session->catcher->close();
    call(m_notices.showLoadingOverlay, QStringLiteral("Processing login..."));

    const QString type = session->type;
    const QString name = session->remoteName;
    const bool update = session->update;
    const QString state = session->continuationState;
    // Shared by success and failure. The overlay is hidden even if the session ended meanwhile,
    // since it was shown before the worker started; the promise is left alone then, being finished
    // already.
    const auto finish = [this, session] {
        if (m_notices.hideLoadingOverlay)
            m_notices.hideLoadingOverlay();
        if (session->ended)
            return;
        session->ended = true;
        session->promise.addResult(true);
        session->promise.finish();
    };
    runInRcloneWorker([type, name, update, state, code, hostname] {
        RcloneBridge &bridge = getRcloneBridge();
        // pCloud answers from the data centre of the account, which the code only works with.
        if (type == QLatin1String("pcloud") && hostname) {
            RcloneConfigOptions options;
            // startRcloneOAuth has already made the remote, so this is an update even for a new
            // one, and it must precede the code exchange below.
            options.update = true;
            rcloneConfigCreate(
                bridge, name, type, QJsonObject { { QStringLiteral("hostname"), *hostname } }, options);
        }
        finishRcloneOAuth(bridge, type, name, update, state, code);
    })
        .then(this,
            [this, name, finish] {
                call(m_notices.showToast,
                    QStringLiteral("Back-end '") + name + QStringLiteral("' configured"));
                finish();
            })
        .onFailed(this, [this, finish](const std::exception &error) {
            // A failure of either rclone call arrives here. The toast is what tells the user,
            // since finish() still gives true, and the text is redacted before it is shown.
            call(m_notices.showErrorToast,
                QStringLiteral("Failed: ")
                    + withoutExceptionPrefix(redactSecrets(QString::fromUtf8(error.what()))));
            finish();
        });
}

} // namespace halvane
