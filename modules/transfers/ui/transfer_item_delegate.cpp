/*
 * Draws one row of the transfer list and handles clicks and tooltips on its buttons, which are
 * painted areas and not widgets. Everything shown comes from the roles of TransferListModel.
 * Painting, clicking and tooltips all call buttons() with the same row rectangle and flags, which
 * keeps the visible icons and the sensitive areas together. sizeHint and paint share the same
 * metrics and must change together. A click leaves the delegate as the actionTriggered signal;
 * nothing is cancelled, retried or removed here.
 */
#include "transfers/ui/transfer_item_delegate.h"

#include "transfers/ui/transfer_icons.h"
#include "transfers/ui/transfer_list_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace halvane {

namespace {

// Row metrics in pixels. kTop is the margin above the first line and also below the last, and
// kButtonBox is the clickable square around the smaller icon.
constexpr int kPadding = 16;
constexpr int kTop = 8;
constexpr int kLine = 18;
constexpr int kSmallLine = 16;
constexpr int kBar = 4;
constexpr int kButtonBox = 34;

QFont sized(QFont font, int pixels, int weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The result is the name of an SVG resource, not a text to show, so it has to match the icon
// files.
QString iconName(TransferRowAction action)
{
    switch (action) {
    case TransferRowAction::cancel:
        return QStringLiteral("cancel");
    case TransferRowAction::retry:
        return QStringLiteral("retry");
    case TransferRowAction::remove:
        return QStringLiteral("remove");
    }
    return {};
}

} // namespace

QList<TransferItemDelegate::Button> TransferItemDelegate::buttons(
    const QRect &row, bool canCancel, bool canRetry)
{
    QList<TransferRowAction> actions;
    if (canCancel)
        actions.append(TransferRowAction::cancel);
    if (canRetry)
        actions.append(TransferRowAction::retry);
    actions.append(TransferRowAction::remove);
    QList<Button> result;
    // The boxes end 8 pixels before the row's right edge; the + 1 is there because QRect::right()
    // is the last pixel inside the rectangle. With right() at 399 and three buttons, x starts at
    // 399 - 8 - 102 + 1 = 290 and the boxes begin at 290, 324 and 358. With "Remove" alone the box
    // begins at 358, so that button keeps its place whatever else is shown.
    int x = row.right() - 8 - int(actions.size()) * kButtonBox + 1;
    for (TransferRowAction action : actions) {
        result.append(Button { action, QRect(x, row.center().y() - kButtonBox / 2, kButtonBox, kButtonBox) });
        x += kButtonBox;
    }
    return result;
}

QString TransferItemDelegate::actionText(TransferRowAction action)
{
    switch (action) {
    case TransferRowAction::cancel:
        return QStringLiteral("Cancel");
    case TransferRowAction::retry:
        return QStringLiteral("Retry");
    case TransferRowAction::remove:
        return QStringLiteral("Remove");
    }
    return {};
}

QColor TransferItemDelegate::actionColor(TransferRowAction action)
{
    switch (action) {
    case TransferRowAction::cancel:
        return transferOrange();
    case TransferRowAction::retry:
        return transferBlue();
    case TransferRowAction::remove:
        return transferRed();
    }
    return {};
}

QColor TransferItemDelegate::toneColor(TransferRowTone tone, const QPalette &palette)
{
    switch (tone) {
    case TransferRowTone::failed:
        return transferRed();
    case TransferRowTone::done:
        return transferGreen();
    case TransferRowTone::canceled:
        return transferYellow();
    case TransferRowTone::primary:
        break;
    }
    // The primary tone follows the palette's highlight colour, while the other tones are fixed
    // colours.
    return palette.color(QPalette::Highlight);
}

QSize TransferItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool error = index.data(TransferListModel::ErrorRole).isValid();
    // These terms repeat the steps by which paint moves down the row: 8 + 18 + 16 + 4 + 4 + 4 + 16
    // + 8 = 78 pixels, or 94 with an error line. A line added in paint needs its height here, or
    // it runs into the next row.
    const int height
        = kTop + kLine + kSmallLine + 4 + kBar + 4 + kSmallLine + (error ? kSmallLine : 0) + kTop;
    return QSize(option.rect.width(), height);
}

void TransferItemDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painter is shared with the view and the other rows, so its font, pen, brush and render
    // hint are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette &palette = option.palette;
    // Selection wins over hover. On a light window the highlight is made lighter; on a dark one
    // lighter(60) darkens it, as factors below 100 do.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect,
            palette.color(QPalette::Highlight)
                .lighter(palette.color(QPalette::Window).lightness() > 128 ? 185 : 60));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, palette.color(QPalette::AlternateBase));

    const bool canCancel = index.data(TransferListModel::CanCancelRole).toBool();
    const bool canRetry = index.data(TransferListModel::CanRetryRole).toBool();
    const QList<Button> trailing = buttons(option.rect, canCancel, canRetry);
    // "Remove" is present in every row, so the list has a first entry. The text stops 8 pixels
    // before the leftmost button: with that button at 290 and the row starting at 0, text runs
    // from 16 to 282, a width of 266.
    const int textRight = trailing.first().rect.left() - 8;
    const int left = option.rect.left() + kPadding;
    // In a very narrow row the buttons can pass the left padding; the width then becomes 0 and not
    // negative.
    const int width = std::max(0, textRight - left);
    const QColor tone = toneColor(TransferRowTone(index.data(TransferListModel::ToneRole).toInt()), palette);
    const QColor text = palette.color(QPalette::Text);
    QColor dim = text;
    dim.setAlphaF(0.7);

    int y = option.rect.top() + kTop;
    // Draws one line of text at `y` and moves `y` below it, so the order of the calls is the order
    // on screen. Long text is shortened in the middle, which keeps the start of a name and its
    // file extension visible.
    const auto line = [&](const QString &value, const QFont &font, const QColor &color, int height) {
        painter->setFont(font);
        painter->setPen(color);
        const QString shown = QFontMetrics(font).elidedText(value, Qt::ElideMiddle, width);
        painter->drawText(QRect(left, y, width, height), Qt::AlignLeft | Qt::AlignVCenter, shown);
        y += height;
    };
    line(index.data(TransferListModel::DirectionRole).toString(), sized(option.font, 14, QFont::DemiBold),
        text, kLine);
    line(index.data(Qt::DisplayRole).toString(), sized(option.font, 12), dim, kSmallLine);

    y += 4;
    const QRectF track(left, y, width, kBar);
    QColor trackColor = tone;
    trackColor.setAlphaF(0.2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(trackColor);
    painter->drawRoundedRect(track, 2, 2);
    // The clamp keeps the filled part inside the track even if the model's fraction lies outside 0
    // to 1. At 0.25 a track of 266 pixels is filled for 66.5.
    const double fraction = std::clamp(index.data(TransferListModel::FractionRole).toDouble(), 0.0, 1.0);
    if (fraction > 0) {
        painter->setBrush(tone);
        painter->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, kBar), 2, 2);
    }
    y += kBar + 4;

    line(index.data(TransferListModel::StatusRole).toString(), sized(option.font, 12, 600), tone, kSmallLine);
    const QVariant error = index.data(TransferListModel::ErrorRole);
    // The same test as in sizeHint, which reserves the space for this line when the role holds a
    // value.
    if (error.isValid())
        line(error.toString(), sized(option.font, 12), transferRed(), kSmallLine);

    for (const Button &button : trailing) {
        const QRectF icon(button.rect.center().x() - kIconSize / 2.0 + 0.5,
            button.rect.center().y() - kIconSize / 2.0 + 0.5, kIconSize, kIconSize);
        paintTransferIcon(*painter, iconName(button.action), actionColor(button.action), icon);
    }
    painter->restore();
}

// Reacts to the release of the left button, not to the press. A hit returns true to mark the event
// as handled; everything else goes to the base class.
bool TransferItemDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            for (const Button &button :
                buttons(option.rect, index.data(TransferListModel::CanCancelRole).toBool(),
                    index.data(TransferListModel::CanRetryRole).toBool())) {
                if (button.rect.contains(mouse->position().toPoint())) {
                    // The signal carries a row number, which fits the model's rows as they are
                    // now; a later refresh can move the transfer to another row.
                    Q_EMIT actionTriggered(index.row(), button.action);
                    return true;
                }
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Over a button the tooltip names its action. Elsewhere the base class shows the model's
// ToolTipRole, the name and any failure.
bool TransferItemDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        for (const Button &button :
            buttons(option.rect, index.data(TransferListModel::CanCancelRole).toBool(),
                index.data(TransferListModel::CanRetryRole).toBool())) {
            if (button.rect.contains(event->pos())) {
                // Passing the button's rectangle makes Qt hide the tip once the cursor leaves that
                // button.
                QToolTip::showText(event->globalPos(), actionText(button.action), view, button.rect);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace halvane
