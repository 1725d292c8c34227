/*
 * Shows the current storage profile as a single tile and rebuilds the list when ProfileState
 * reports a change. The page must not outlive the ProfileState, which it holds by reference.
 */
#include "account/ui/external_accounts_page.h"

#include "account/ui/external_account_tile.h"
#include "profiles/profile_state.h"

namespace halvane {

ExternalAccountsPage::ExternalAccountsPage(
    ProfileState &profiles, std::function<void(const QString &)> openRoute, QWidget *parent)
    : AccountListPage(QStringLiteral("External accounts"), parent)
    , m_profiles(profiles)
    , m_openRoute(std::move(openRoute))
{
    setObjectName(QStringLiteral("ExternalAccountsPage"));
    // "Invite new account" has no action yet, so it is not offered.
    connect(&profiles, &ProfileState::changed, this, &ExternalAccountsPage::render);
    render();
}

// Skips tiles marked by render(), so an old tile that is still a child of the list is not counted
// beside its replacement.
QList<ExternalAccountTile *> ExternalAccountsPage::tiles() const
{
    QList<ExternalAccountTile *> found;
    for (ExternalAccountTile *tile : m_list->findChildren<ExternalAccountTile *>()) {
        if (!tile->property("removed").toBool())
            found << tile;
    }
    return found;
}

void ExternalAccountsPage::render()
{
    // The marks must be set before clearList(), while the old tiles can still be found.
    for (ExternalAccountTile *tile : tiles())
        tile->setProperty("removed", true);
    clearList();
    const std::optional<StorageProfile> current = m_profiles.current();
    if (current) {
        std::function<void()> openSessions;
        // Without a route function openSessions stays empty, and the tile then leaves out its
        // menu. The lambda holds a copy of the function, not a pointer to the page.
        if (m_openRoute)
            openSessions = [open = m_openRoute] { open(QStringLiteral("/sessions")); };
        addTile(new ExternalAccountTile(*current, current, openSessions));
    }
    showBody(m_list);
}

} // namespace halvane
