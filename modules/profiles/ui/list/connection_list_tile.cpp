#include "profiles/ui/list/connection_list_tile.h"

#include "profiles/ui/connection_icons.h"
#include "profiles/ui/list/connection_list_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace halvane {

namespace {

constexpr int kButton = 28;
constexpr int kPadding = 10;

} // namespace

QRect ConnectionListTile::removeButtonRect(const QRect &row)
{
    return QRect(row.right() - kPadding - kButton, row.center().y() - kButton / 2, kButton, kButton);
}

QRect ConnectionListTile::menuButtonRect(const QRect &row)
{
    return removeButtonRect(row).translated(-kButton - 4, 0);
}

QSize ConnectionListTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int line = option.fontMetrics.height();
    const int lines = 1 + int(index.data(ConnectionListModel::SubtitleRole).toString().count(u'\n')) + 1;
    return QSize(320, std::max(kButton + 2 * kPadding, lines * line + 2 * kPadding));
}

void ConnectionListTile::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QPalette &palette = option.palette;
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    if (index.data(ConnectionListModel::IsCurrentRole).toBool())
        painter->fillRect(option.rect, dark ? QColor(0x2b, 0x3a, 0x55) : QColor(0xdc, 0xe8, 0xfb));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, palette.color(QPalette::AlternateBase));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }

    const QRect text = option.rect.adjusted(kPadding, kPadding, -(2 * kButton + 3 * kPadding), -kPadding);
    QFont titleFont = option.font;
    titleFont.setBold(true);
    painter->setFont(titleFont);
    painter->setPen(palette.color(QPalette::Text));
    const QString title = index.data(Qt::DisplayRole).toString();
    const QFontMetrics titleMetrics(titleFont);
    const QString shown = titleMetrics.elidedText(title, Qt::ElideRight, text.width() - 60);
    painter->drawText(text.topLeft() + QPoint(0, titleMetrics.ascent()), shown);
    int x = text.left() + titleMetrics.horizontalAdvance(shown) + 10;
    const int iconY = text.top() + (titleMetrics.height() - 16) / 2;
    const QColor ink = palette.color(QPalette::Text);
    if (index.data(ConnectionListModel::AccountBadgeRole).toBool()) {
        connectionIcon(QStringLiteral("account"), ink).paint(painter, QRect(x, iconY, 16, 16));
        x += 16 + 10;
    }
    if (index.data(ConnectionListModel::EncryptionBadgeRole).toBool())
        connectionIcon(QStringLiteral("lock"), ink).paint(painter, QRect(x, iconY, 16, 16));

    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::PlaceholderText));
    const QRect subtitle(text.left(), text.top() + titleMetrics.height(), text.width(), text.height());
    painter->drawText(
        subtitle, Qt::AlignLeft | Qt::AlignTop, index.data(ConnectionListModel::SubtitleRole).toString());

    if (!index.data(ConnectionListModel::MenuToolTipRole).toString().isEmpty())
        connectionIcon(QStringLiteral("more"), ink)
            .paint(painter, menuButtonRect(option.rect).adjusted(6, 6, -6, -6));
    const bool hosted = index.data(ConnectionListModel::KindRole).toInt() == 0;
    connectionIcon(hosted ? QStringLiteral("logout") : QStringLiteral("delete"), ink)
        .paint(painter, removeButtonRect(option.rect).adjusted(6, 6, -6, -6));
    painter->restore();
}

bool ConnectionListTile::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress)
        m_handledRelease = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            if (menuButtonRect(option.rect).contains(at)
                && !index.data(ConnectionListModel::MenuToolTipRole).toString().isEmpty()) {
                m_handledRelease = true;
                Q_EMIT menuRequested(index, mouse->globalPosition().toPoint());
                return true;
            }
            if (removeButtonRect(option.rect).contains(at)) {
                m_handledRelease = true;
                Q_EMIT removeRequested(index);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ConnectionListTile::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        QString tip;
        if (menuButtonRect(option.rect).contains(event->pos()))
            tip = index.data(ConnectionListModel::MenuToolTipRole).toString();
        else if (removeButtonRect(option.rect).contains(event->pos()))
            tip = index.data(ConnectionListModel::RemoveToolTipRole).toString();
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace halvane
