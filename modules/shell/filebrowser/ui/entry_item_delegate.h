#pragma once

#include "core/settings/shared_enums.h"

#include <QStyledItemDelegate>

namespace halvane {

class EntryListModel;

// Paints rows (list, compact list) and tiles (grid) straight from the model: no widget per entry.
class EntryItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit EntryItemDelegate(QObject *parent = nullptr);

    void setMode(FileListMode mode) { m_mode = mode; }
    FileListMode mode() const { return m_mode; }
    void setTileSize(int size) { m_tileSize = size; }
    // Selection mode shows check boxes in place of the "more" button; target mode shows neither.
    void setTrailing(bool selectionMode, bool targetMode);
    // The row or tile under a drag (drawn light blue); -1 for none.
    void setDropHoverRow(int row) { m_dropHoverRow = row; }
    int dropHoverRow() const { return m_dropHoverRow; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Clicks and keys are the view's: the check state exists for assistive technology only.
    bool editorEvent(
        QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        return false;
    }

    // Where the trailing control sits in an item's rectangle.
    QRect trailingRect(const QRect &itemRect) const;
    // The drag picture: the row without details or trailing control, 300 px wide.
    QPixmap dragPixmap(const QModelIndex &index, const QPalette &palette, qreal dpr) const;

    static constexpr int listRowHeight = 64;
    static constexpr int compactRowHeight = 48;
    static constexpr int gridFooterHeight = 48;
    // Where a tile's offline badge sits.
    static QRect offlineBadgeRect(const QRect &tileRect);

private:
    void paintRow(QPainter *painter, const QRect &rect, const QPalette &palette, const QModelIndex &index, bool details,
        bool trailing, bool hovered) const;
    void paintTile(QPainter *painter, const QRect &rect, const QPalette &palette, const QModelIndex &index,
        bool hovered) const;
    void paintTrailing(QPainter *painter, const QRect &rect, const QPalette &palette, bool selected) const;
    // The thumbnail, its placeholder, the fallback icon or the type icon, in the box.
    void paintPicture(QPainter *painter, const QRect &box, const QPalette &palette, const QModelIndex &index,
        SvgFileTypeThumbSize size, int radius) const;
    void paintOfflineBadge(QPainter *painter, const QRect &tileRect) const;

    FileListMode m_mode = FileListMode::list;
    int m_tileSize = 210;
    bool m_selectionMode = false;
    bool m_targetMode = false;
    int m_dropHoverRow = -1;
};

// The light blue of a drop target.
QColor dropHoverColor(const QPalette &palette);

} // namespace halvane
