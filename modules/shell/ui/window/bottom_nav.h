#pragma once

#include "shell/navigation_model.h"

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace halvane {

class AppRouter;

// The bar below the listing pages: "Files", then "Recent" and "Trash" or, for rclone profiles,
// "Settings". The tab of the current route is selected; any other route selects "Files".
class BottomNav : public QWidget
{
    Q_OBJECT

public:
    explicit BottomNav(AppRouter *router, QWidget *parent = nullptr);

    QList<BottomNavTab> tabs() const { return m_tabs; }
    int currentTab() const { return m_current; }
    QToolButton *tabButton(int index) const;

    // Rebuilds the tabs from the current profile and the router's location.
    void refresh();
    void openBottomNavTab(int index);

private:
    AppRouter *m_router;
    QHBoxLayout *m_layout = nullptr;
    QButtonGroup *m_group = nullptr;
    QList<BottomNavTab> m_tabs;
    QList<QToolButton *> m_buttons;
    int m_current = 0;
};

} // namespace halvane
