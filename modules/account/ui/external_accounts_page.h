#pragma once

#include "account/ui/account_page_helpers.h"

#include <functional>

namespace halvane {

class ExternalAccountTile;
class ProfileState;

// "/manage-accounts": the current storage profile as an account row.
class ExternalAccountsPage : public AccountListPage
{
    Q_OBJECT

public:
    // openRoute opens "/sessions" from the hosted row's menu.
    ExternalAccountsPage(
        ProfileState &profiles, std::function<void(const QString &)> openRoute, QWidget *parent = nullptr);

    QList<ExternalAccountTile *> tiles() const;

private:
    void render();

    ProfileState &m_profiles;
    std::function<void(const QString &)> m_openRoute;
};

} // namespace halvane
