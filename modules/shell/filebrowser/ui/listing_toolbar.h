#pragma once

#include <QWidget>

class QToolButton;
class QMenu;

namespace halvane {

class BrowserCommands;

// The bar above the entries: sort menu, cached-mode switch and lock on the left; selection mode,
// search, refresh/rebuild and the view cycle on the right.
class ListingToolbar : public QWidget
{
    Q_OBJECT

public:
    ListingToolbar(BrowserCommands *commands, bool targetMode, QWidget *parent = nullptr);

    QToolButton *sortButton() const { return m_sort; }
    QMenu *sortMenu() const { return m_sortMenu; }
    QToolButton *cachedModeButton() const { return m_cached; }
    QToolButton *viewModeButton() const { return m_viewMode; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *selectionModeButton() const { return m_selectMode; }

Q_SIGNALS:
    void selectionModeRequested();
    void searchRequested();
    void refreshRequested();

private:
    QToolButton *m_sort = nullptr;
    QMenu *m_sortMenu = nullptr;
    QToolButton *m_cached = nullptr;
    QToolButton *m_viewMode = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_selectMode = nullptr;
};

} // namespace halvane
