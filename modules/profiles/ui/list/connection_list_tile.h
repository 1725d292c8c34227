#pragma once

#include <QStyledItemDelegate>

#include <utility>

namespace halvane {

// Paints one row of the connections page: the title with its account and encryption badges, the
// subtitle, the highlight of the current connection, and at the end the row's menu button and
// its remove (or log-out) button, whose presses it reports.
class ConnectionListTile : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    static QRect menuButtonRect(const QRect &row);
    static QRect removeButtonRect(const QRect &row);
    // Whether the last release went to a row's menu or remove button (the view still reports it
    // as a click on the row afterwards); reading it clears it.
    bool takeHandledRelease() { return std::exchange(m_handledRelease, false); }

Q_SIGNALS:
    void menuRequested(const QModelIndex &index, const QPoint &globalPos);
    void removeRequested(const QModelIndex &index);

private:
    bool m_handledRelease = false;
};

} // namespace halvane
