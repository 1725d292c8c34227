#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QToolButton;
class QMenu;

namespace halvane {

class BrowserCommands;
class ListingPageSource;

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
    // None while a rebuild runs in cached mode: the spinner stands there.
    QToolButton *refreshButton() const { return m_refresh; }
    QWidget *rebuildSpinner() const { return m_rebuildSpinner; }
    QToolButton *selectionModeButton() const { return m_selectMode; }
    // The sort button's label, arrow and name and the menu's checks, from the page's sort.
    void syncSort(const ListingPageSource &page);
    // The view button's glyph, tooltip and name, from the stored view.
    void syncViewMode();

Q_SIGNALS:
    void selectionModeRequested();
    void searchRequested();
    // The refresh/rebuild button (showFileIndexRebuildDialog).
    void refreshRequested();

private:
    QToolButton *m_sort = nullptr;
    QMenu *m_sortMenu = nullptr;
    QList<QAction *> m_directionActions;
    QList<QAction *> m_columnActions;
    QToolButton *m_cached = nullptr;
    QToolButton *m_viewMode = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_rebuildSpinner = nullptr;
    QToolButton *m_selectMode = nullptr;
};

} // namespace halvane
