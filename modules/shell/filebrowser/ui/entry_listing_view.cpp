/*
 * Lays out a listing as rows or a grid and turns mouse, key and drag input into callbacks that
 * carry entries. The owner sets the callbacks; an unset one is skipped. setLayoutMode applies the
 * flow and margins first and then lets updateGrid size the tiles for both the delegate and the
 * grid cells. A press remembers its item for the release and for startDrag. The row under a drag
 * is kept in the delegate, and setDropHover is the one place here that changes it.
 */
#include "shell/filebrowser/ui/entry_listing_view.h"

#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/listing_rules.h"
#include "shell/filebrowser/ui/entry_item_delegate.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace halvane {

EntryListingView::EntryListingView(EntryListModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new EntryItemDelegate(this))
{
    setModel(model);
    // The view does not take ownership of a delegate; this one is freed because the view is its
    // parent.
    setItemDelegate(m_delegate);
    // Holds because the delegate's size depends on the mode and the width, not on the entry. A
    // size that varied by entry would break the layout.
    setUniformItemSizes(true);
    // The wrapped grid lays out every tile; in batches the window stays responsive meanwhile.
    QListView::setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    // Selection comes from the model's own role. The view only keeps a current index, which the
    // keyboard moves.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAccessibleName(QStringLiteral("Entries"));
    // The direction comes from comparing with the last value. Nothing records that the callback
    // has run, so further forward steps near the end may call it again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const bool forward = value > m_lastScroll;
        m_lastScroll = value;
        if (onNearEnd && scrollReachesNextPage(value, verticalScrollBar()->maximum(), forward))
            onNearEnd();
    });
}

// Hides QListView's function of the same name, which is why the constructor calls that one with
// its class name.
void EntryListingView::setLayoutMode(FileListMode mode, int windowWidth)
{
    m_mode = mode;
    m_windowWidth = windowWidth;
    m_delegate->setMode(mode);
    if (mode == FileListMode::grid) {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setSpacing(5); // 10 between tiles; the page adds the outer inset
        setViewportMargins(5, 5, 5, 5);
        // A scroll bar that comes and goes changes the width the tiles were sized for.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        setFlow(QListView::TopToBottom);
        setWrapping(false);
        setSpacing(0);
        setViewportMargins(0, 0, 0, 0);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // An invalid size switches the grid off, so rows go back to the delegate's size hint.
        setGridSize(QSize());
    }
    // Has to come after spacing, margins and scroll bar policy, since it reads the spacing and the
    // viewport width they lead to.
    updateGrid();
    doItemsLayout();
}

void EntryListingView::updateGrid()
{
    // Computed in the row modes too, so gridColumns() stays current. The result is a divisor below
    // and must be at least 1.
    m_columns = gridColumnsForWidth(m_windowWidth > 0 ? m_windowWidth : width());
    if (m_mode != FileListMode::grid)
        return;
    // With 900 pixels and 4 columns: 900 - 40 - 1 = 859, so tiles are 214 and cells 224. Four
    // cells take 896 and fit; the spare pixel keeps the last column from wrapping.
    const int available = viewport()->width() - 2 * spacing() * m_columns - 1;
    const int tile = std::max(60, available / m_columns);
    m_delegate->setTileSize(tile);
    setGridSize(QSize(tile + 2 * spacing(), tile + 2 * spacing()));
}

// Only tile sizes change here. The window width that decides the columns stays as last passed to
// setLayoutMode.
void EntryListingView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (m_mode == FileListMode::grid) {
        updateGrid();
        doItemsLayout();
    }
}

void EntryListingView::setTrailing(bool selectionMode, bool targetMode)
{
    m_delegate->setTrailing(selectionMode, targetMode);
    viewport()->update();
}

void EntryListingView::setEntryDragAndDrop(bool on)
{
    setDragEnabled(on);
    setAcceptDrops(true); // files from the system are taken anywhere; the page decides
    // When off, the view still receives drags, but dragEnterEvent tests dragEnabled() and leaves
    // them to the page.
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::DropOnly);
    // The delegate colours the whole item under the drag instead.
    setDropIndicatorShown(false);
}

FileEntryPtr EntryListingView::currentEntry() const
{
    return currentIndex().isValid() ? m_model->entryAt(currentIndex().row()) : FileEntryPtr();
}

// Without a current row currentEntry() is null and the row keys would do nothing.
void EntryListingView::focusInEvent(QFocusEvent *event)
{
    // The keyboard starts on the first row.
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0, 0));
    QListView::focusInEvent(event);
}

namespace {

// The row keys the listing handles itself (before any shortcut of the page or window).
bool isRowKey(const QKeyEvent *event)
{
    // Enter on the number pad carries the keypad modifier, which must not make it a different key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F2:
    case Qt::Key_Delete:
    case Qt::Key_Menu:
        return modifiers == Qt::NoModifier;
    case Qt::Key_F10:
        return modifiers == Qt::ShiftModifier;
    default:
        return false;
    }
}

} // namespace

// Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a shortcut.
// The page has shortcuts on Delete, F2 and Shift+F10, which would otherwise take these keys from
// the focused row.
bool EntryListingView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && currentEntry()
        && isRowKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

void EntryListingView::keyPressEvent(QKeyEvent *event)
{
    const FileEntryPtr entry = currentEntry();
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (entry && isRowKey(event) && (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Delete)) {
        const auto &run = event->key() == Qt::Key_F2 ? onRenameKey : onDeleteKey;
        if (run)
            run(entry);
        event->accept();
        return;
    }
    if (entry && isRowKey(event) && event->key() == Qt::Key_F10) {
        if (onMenuKey)
            onMenuKey(entry);
        event->accept();
        return;
    }
    // Returns before the base class, which would emit activated() for the same key; the page opens
    // entries on that signal as well.
    if (entry && plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (onClicked)
            onClicked(entry, Qt::NoModifier);
        event->accept();
        return;
    }
    if (entry && plain && event->key() == Qt::Key_Space) {
        if (onToggleKey)
            onToggleKey(entry);
        event->accept();
        return;
    }
    if (entry && event->key() == Qt::Key_Menu) {
        // Set before the callback runs and cleared once control is back in the event loop, so a
        // context-menu event from the same press does not open a second menu.
        m_menuKeyHandled = true;
        QTimer::singleShot(0, this, [this] { m_menuKeyHandled = false; });
        if (onMenuKey)
            onMenuKey(entry);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void EntryListingView::contextMenuEvent(QContextMenuEvent *event)
{
    // A pointer's menu is the page's (create and upload); the keyboard's is the row's.
    if (event->reason() != QContextMenuEvent::Keyboard || !currentEntry()) {
        // An ignored event travels on to the parent, where the page opens its own menu.
        event->ignore();
        return;
    }
    event->accept();
    if (m_menuKeyHandled)
        return;
    if (onMenuKey)
        onMenuKey(currentEntry());
}

void EntryListingView::mousePressEvent(QMouseEvent *event)
{
    // A persistent index follows its row when the model changes between press and release, and
    // turns invalid if the row goes.
    m_pressed = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
}

void EntryListingView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    // A click counts only when press and release hit the same item; sliding to another one or to
    // empty space cancels it.
    if (!index.isValid() || index != m_pressed)
        return;
    const auto entry = m_model->entryAt(index.row());
    if (event->button() == Qt::RightButton) {
        if (m_mode == FileListMode::grid && onSecondaryTile)
            onSecondaryTile(entry);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // In target mode no control is drawn, so a click on its place counts as a click on the item.
    if (m_delegate->trailingRect(visualRect(index)).contains(event->position().toPoint()) && onTrailingClicked
        && !m_model->targetMode()) {
        onTrailingClicked(entry);
        return;
    }
    if (onClicked)
        onClicked(entry, event->modifiers());
}

// Hands over one index, the current one or else the pressed one. exec() returns only when the drag
// is over, and the hover is then cleared however it ended.
void EntryListingView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex().isValid() ? currentIndex() : QModelIndex(m_pressed);
    if (!index.isValid())
        return;
    QMimeData *mime = m_model->mimeData({ index });
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(m_delegate->dragPixmap(index, palette(), devicePixelRatioF()));
    drag->setHotSpot(QPoint(24, EntryItemDelegate::compactRowHeight / 2));
    drag->exec(Qt::MoveAction);
    setDropHover(-1);
}

// Looks the key up among this model's entries, so a drag whose entry is not listed here gives null
// and is treated as foreign.
FileEntryPtr EntryListingView::draggedEntry(const QMimeData *mime) const
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(EntryListModel::entryKeyMimeType)))
        return nullptr;
    const QString key = QString::fromUtf8(mime->data(QString::fromLatin1(EntryListModel::entryKeyMimeType)));
    for (const auto &entry : m_model->entries())
        if (entry->id == key)
            return entry;
    return nullptr;
}

void EntryListingView::dragEnterEvent(QDragEnterEvent *event)
{
    if (draggedEntry(event->mimeData()) && dragEnabled())
        event->acceptProposedAction();
    else
        event->ignore(); // files from outside go to the page's drop region
}

void EntryListingView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!draggedEntry(event->mimeData())) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    setDropHover(index.isValid() ? index.row() : -1);
    // Accepted over empty space too; a drop there ends quietly, without a callback.
    event->acceptProposedAction();
}

void EntryListingView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropHover(-1);
    QListView::dragLeaveEvent(event);
}

void EntryListingView::dropEvent(QDropEvent *event)
{
    const auto dragged = draggedEntry(event->mimeData());
    if (!dragged) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // Cleared before the callback, which may take a while or open something. Whether the target is
    // a folder is left to the callback.
    setDropHover(-1);
    event->acceptProposedAction();
    if (index.isValid() && onEntryDropped)
        onEntryDropped(m_model->entryAt(index.row()), dragged);
}

void EntryListingView::setDropHover(int row)
{
    // Move events arrive in quick succession; only a change of row is worth a repaint of the
    // viewport, which covers both the old and the new row.
    if (m_delegate->dropHoverRow() == row)
        return;
    m_delegate->setDropHoverRow(row);
    viewport()->update();
}

} // namespace halvane
