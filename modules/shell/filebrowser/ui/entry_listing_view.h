#pragma once

#include "browser/file_entry.h"
#include "core/settings/shared_enums.h"

#include <QListView>

#include <functional>

namespace halvane {

class EntryItemDelegate;
class EntryListModel;

// The one view of a listing in all three layouts (rows, compact rows, a wrapped grid of square
// tiles), with uniform item sizes so only the rows in view are ever laid out or painted.
class EntryListingView : public QListView
{
    Q_OBJECT

public:
    explicit EntryListingView(EntryListModel *model, QWidget *parent = nullptr);

    // Grid columns follow the window's width, not the view's own.
    void setLayoutMode(FileListMode mode, int windowWidth);
    FileListMode layoutMode() const { return m_mode; }
    int gridColumns() const { return m_columns; }
    void setTrailing(bool selectionMode, bool targetMode);
    // Items take dragged entries (root and folder pages only).
    void setEntryDragAndDrop(bool on);
    EntryItemDelegate *entryDelegate() const { return m_delegate; }
    EntryListModel *entryModel() const { return m_model; }

    // Called with the modifiers of the click.
    std::function<void(const FileEntryPtr &, Qt::KeyboardModifiers)> onClicked;
    // The trailing control: the "more" button, or the check box in selection mode.
    std::function<void(const FileEntryPtr &)> onTrailingClicked;
    // The second gesture of a grid tile (secondary click): toggles the selection.
    std::function<void(const FileEntryPtr &)> onSecondaryTile;
    // A dragged entry dropped on an item.
    std::function<void(const FileEntryPtr &target, const FileEntryPtr &dragged)> onEntryDropped;
    // Forward scrolls past 90 % of the extent.
    std::function<void()> onNearEnd;
    // Space on the current row: its selection toggled.
    std::function<void(const FileEntryPtr &)> onToggleKey;
    // The Menu key (or its context-menu event) on the current row: the row's actions.
    std::function<void(const FileEntryPtr &)> onMenuKey;
    // F2 and Delete on the current row.
    std::function<void(const FileEntryPtr &)> onRenameKey;
    std::function<void(const FileEntryPtr &)> onDeleteKey;
    // The current row (keyboard focus), or none.
    FileEntryPtr currentEntry() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setDropHover(int row);
    void updateGrid();
    FileEntryPtr draggedEntry(const QMimeData *mime) const;

    EntryListModel *m_model;
    EntryItemDelegate *m_delegate;
    FileListMode m_mode = FileListMode::list;
    int m_windowWidth = 0;
    int m_columns = 1;
    int m_lastScroll = 0;
    QPersistentModelIndex m_pressed;
    // The Menu key's press was handled: its context-menu event (where the platform sends one) is not.
    bool m_menuKeyHandled = false;
};

} // namespace halvane
