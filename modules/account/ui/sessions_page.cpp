/*
 * Lists the account's sessions and deletes them on request. Loading, showing given sessions and
 * failing each only set m_sessions, m_currentId or m_error; render() then picks the error view,
 * the spinner or the list from them. A tile's deleteRequested leads to requestDelete(), which asks
 * first and then either removes the stored profile and signs out, or deletes the other session and
 * loads the list again.
 */
#include "account/ui/sessions_page.h"

#include "account/account_state.h"
#include "account/auth_session.h"
#include "account/hosted_api.h"
#include "account/hosted_auth.h"
#include "account/profile_removal.h"
#include "account/ui/session_tile.h"
#include "profiles/display_error.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/pages/load_error_view.h"

#include <QStackedWidget>

namespace halvane {

// Works on its own copy, so the caller's list is unchanged. With the ids a, b, c and the current
// id c, the result is c, a, b.
std::optional<QList<AccountSession>> currentSessionFirst(
    QList<AccountSession> sessions, const QString &currentId)
{
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (sessions[i].id == currentId) {
            sessions.move(i, 0);
            return sessions;
        }
    }
    return std::nullopt;
}

SessionsPage::SessionsPage(AccountState &state, HostedApi &api, NavigateFunction navigate, Clock &clock,
    bool loadOnStart, QWidget *parent)
    : AccountListPage(QStringLiteral("Sessions"), parent)
    , m_state(state)
    , m_api(api)
    , m_navigate(std::move(navigate))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("SessionsPage"));
    // With neither an error nor sessions yet, this shows the spinner, which stays until a load or
    // showSessions().
    render();
    if (loadOnStart)
        (void)loadSessionsPage();
}

void SessionsPage::showSessions(const QList<AccountSession> &sessions, const QString &currentId)
{
    // render() looks at the error first, so an old one would hide the sessions given here.
    m_error.reset();
    m_sessions = sessions;
    m_currentId = currentId;
    render();
}

QList<SessionTile *> SessionsPage::tiles() const
{
    QList<SessionTile *> found;
    for (SessionTile *tile : m_list->findChildren<SessionTile *>()) {
        // Tiles that render() has replaced may still be children of the list; the property keeps
        // them out of the result.
        if (!tile->property("removed").toBool())
            found << tile;
    }
    return found;
}

QFuture<void> SessionsPage::loadSessionsPage()
{
    m_error.reset();
    return m_api.listAccountSessions()
        .then(this,
            [this](const QList<AccountSession> &listed) {
                // The current id comes from the access token and not from the listing, so without
                // a session the load fails even though the listing succeeded.
                HostedAuthClient *client = m_state.auth().readyClient();
                const std::optional<AuthSession> session = client ? client->currentSession() : std::nullopt;
                if (!session)
                    throw HostedApiError(QStringLiteral("Missing access token"));
                const QString currentId = session->sessionIdClaim();
                std::optional<QList<AccountSession>> ordered = currentSessionFirst(listed, currentId);
                // A listing without the current session counts as a failure. m_sessions and
                // m_currentId are set only after this check, so they always change together.
                if (!ordered)
                    throw HostedApiError(QStringLiteral("The current session is not listed"));
                m_sessions = *ordered;
                m_currentId = currentId;
            })
        .then(this, [this](QFuture<void> done) {
            // This step takes the future itself, so it runs after a failure too, and
            // waitForFinished() throws the stored exception again. It is caught here, so the
            // returned future ends normally and callers have to look at error().
            try {
                done.waitForFinished();
            } catch (...) {
                m_error = accountFailureText(std::current_exception());
            }
            render();
            Q_EMIT loaded();
        });
}

void SessionsPage::render()
{
    // The error goes first because m_sessions can still hold the list of an earlier load.
    if (m_error) {
        showBody(new LoadErrorView(
            DisplayError(*m_error), [this] { (void)loadSessionsPage(); }, false, m_body));
        return;
    }
    if (!m_sessions) {
        showBody(new LoadingSpinner(m_body));
        return;
    }
    // The old tiles must be marked before the new ones are added, or tiles() could return both
    // sets.
    for (SessionTile *tile : tiles())
        tile->setProperty("removed", true);
    clearList();
    // One time for the whole pass, so that the rows' relative times are measured from the same
    // moment.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs());
    for (int i = 0; i < m_sessions->size(); ++i) {
        auto *tile = new SessionTile(i, m_sessions->at(i), m_currentId, now);
        connect(tile, &SessionTile::deleteRequested, this, &SessionsPage::requestDelete);
        addTile(tile);
    }
    showBody(m_list);
}

void SessionsPage::requestDelete(const QString &sessionId)
{
    const bool current = sessionId == m_currentId;
    const QString message = current
        ? QStringLiteral("This is the session of this device: deleting it signs you out here.")
        : QStringLiteral("The device or browser of this session is signed out.");
    // Signing a device out cannot be undone from here, so the page asks first.
    showConfirmDialog(this, QStringLiteral("Delete"), message, QStringLiteral("Delete session?"))
        .then(this, [this, sessionId, current](const std::optional<bool> &answer) {
            // A dialog closed without an answer gives no value, which also differs from true, so
            // only a clear yes goes on. deleteFinished is still emitted for those waiting.
            if (answer != true) {
                Q_EMIT deleteFinished();
                return;
            }
            LoadingOverlayOptions overlay;
            overlay.context = this;
            (void)showLoadingOverlay(overlay);
            QFuture<void> work;
            if (current) {
                AccountState &state = m_state;
                const NavigateFunction navigate = m_navigate;
                // The current session is not deleted by its id: the stored hosted profile is
                // looked up and removed together with the sign-out. Navigation comes last and is
                // skipped when a step before it fails.
                work = m_api.findStoredManagedProfile()
                           .then(this,
                               [&state](const std::optional<StorageProfile> &profile) {
                                   if (!profile)
                                       throw HostedApiError(QStringLiteral("No hosted account is stored"));
                                   return removeProfileAndSignOut(state, *profile);
                               })
                           .unwrap()
                           .then(this, [navigate] {
                               if (navigate)
                                   navigate(QStringLiteral("/profiles"));
                           });
            } else {
                // A failed reload does not reach the failure message below, since
                // loadSessionsPage() turns it into the page's error view. Only a failed deletion
                // does.
                work = m_api.deleteAccountSession(sessionId)
                           .then(this, [this] { return loadSessionsPage(); })
                           .unwrap();
            }
            // Runs after success and failure alike, so the overlay is taken down in both cases
            // before deleteFinished is emitted.
            work.then(this, [this](QFuture<void> done) {
                try {
                    done.waitForFinished();
                } catch (...) {
                    showApiFailure(QStringLiteral("Session delete has failed. "), std::current_exception());
                }
                hideLoadingOverlay();
                Q_EMIT deleteFinished();
            });
        });
}

} // namespace halvane
