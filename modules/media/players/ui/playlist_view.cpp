/*
 * Turns drags, the Delete key and the context menu into signals carrying row numbers, and leaves
 * the rows themselves untouched.
 */
#include "media/players/ui/playlist_view.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>

namespace halvane {

PlaylistView::PlaylistView(QWidget *parent)
    : QListWidget(parent)
{
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(tr("Playlist"));
}

// For a row covering y 40 to 59 the centre is 49: a drop at 45 gives that row's index, one at 55
// the next. Empty space gives count(), the end of the list.
int PlaylistView::dropIndexAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return count();
    const QRect r = visualRect(index);
    return pos.y() > r.center().y() ? index.row() + 1 : index.row();
}

void PlaylistView::dropEvent(QDropEvent *event)
{
    const int from = currentRow();
    const int drop = dropIndexAt(event->position().toPoint());
    // After a MoveAction the base class would delete the dragged row from the list; IgnoreAction
    // keeps it. The drop index therefore still counts the dragged row at its old place.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (from >= 0)
        Q_EMIT rowDropped(from, drop);
}

void PlaylistView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    // The menu belongs to the view and opens without a loop of its own: a page closed while it is
    // open takes the menu with it.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(
        tr("Remove from playlist"), this, [this, row = index.row()] { Q_EMIT removeRequested(row); });
    menu->popup(event->globalPos());
}

void PlaylistView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && currentRow() >= 0) {
        Q_EMIT removeRequested(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace halvane
