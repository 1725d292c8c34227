#pragma once

#include "account/auth_deep_links.h"
#include "account/hosted_api_types.h"
#include "account/ui/account_page_helpers.h"
#include "core/util/clock.h"

#include <QFuture>
#include <QList>

#include <optional>

namespace halvane {

class AccountState;
class HostedApi;
class SessionTile;

// Puts the session with that id first, the others in their order; none when it is not listed.
std::optional<QList<AccountSession>> currentSessionFirst(
    QList<AccountSession> sessions, const QString &currentId);

// "/sessions": the sessions of the hosted account, the current one (the access token's
// "session_id") first. A session is deleted after asking; deleting the current one signs out.
class SessionsPage : public AccountListPage
{
    Q_OBJECT

public:
    // loadOnStart off: nothing is asked until a load (the screenshot tool shows sample data).
    SessionsPage(AccountState &state, HostedApi &api, NavigateFunction navigate, Clock &clock = systemClock(),
        bool loadOnStart = true, QWidget *parent = nullptr);

    QFuture<void> loadSessionsPage();
    void requestDelete(const QString &sessionId);
    // Shows these sessions as if loaded.
    void showSessions(const QList<AccountSession> &sessions, const QString &currentId);

    const std::optional<QList<AccountSession>> &sessions() const { return m_sessions; }
    const QString &currentSessionId() const { return m_currentId; }
    const std::optional<QString> &error() const { return m_error; }
    QList<SessionTile *> tiles() const;

Q_SIGNALS:
    void loaded();
    // A deletion has ended, well or not.
    void deleteFinished();

private:
    void render();

    AccountState &m_state;
    HostedApi &m_api;
    NavigateFunction m_navigate;
    Clock &m_clock;
    std::optional<QList<AccountSession>> m_sessions;
    QString m_currentId;
    std::optional<QString> m_error;
};

} // namespace halvane
