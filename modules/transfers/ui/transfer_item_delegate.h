#pragma once

#include "transfers/transfers_panel_rows.h"

#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

namespace halvane {

enum class TransferRowAction { cancel, retry, remove };

// Paints a row of the transfers panel: direction, name, a bar and the status in the status
// colour, the failure in red, and the trailing "Cancel", "Retry" and "Remove" buttons.
class TransferItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kIconSize = 18;

    using QStyledItemDelegate::QStyledItemDelegate;

    struct Button
    {
        TransferRowAction action;
        QRect rect;
    };
    // The row's trailing buttons, left to right, inside the row's rectangle.
    static QList<Button> buttons(const QRect &row, bool canCancel, bool canRetry);
    static QString actionText(TransferRowAction action);
    static QColor actionColor(TransferRowAction action);
    static QColor toneColor(TransferRowTone tone, const QPalette &palette);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

Q_SIGNALS:
    void actionTriggered(int row, halvane::TransferRowAction action);
};

} // namespace halvane
