#include "shell/filebrowser/ui/entry_item_delegate.h"

#include "browser/file_entry.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/ui/file_type_icon.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace halvane {

QColor dropHoverColor(const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return dark ? QColor(0x1E, 0x3A, 0x5F) : QColor(0xDB, 0xEA, 0xFE);
}

EntryItemDelegate::EntryItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void EntryItemDelegate::setTrailing(bool selectionMode, bool targetMode)
{
    m_selectionMode = selectionMode;
    m_targetMode = targetMode;
}

QSize EntryItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    switch (m_mode) {
    case FileListMode::list:
        return { option.rect.width() > 0 ? option.rect.width() : 400, listRowHeight };
    case FileListMode::compact_list:
        return { option.rect.width() > 0 ? option.rect.width() : 400, compactRowHeight };
    case FileListMode::grid:
        break;
    }
    return { m_tileSize, m_tileSize };
}

QRect EntryItemDelegate::trailingRect(const QRect &itemRect) const
{
    if (m_mode == FileListMode::grid)
        return { itemRect.right() - 40, itemRect.bottom() - gridFooterHeight + 8, 32, 32 };
    return { itemRect.right() - 48, itemRect.center().y() - 16, 32, 32 };
}

void EntryItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool hovered = index.row() == m_dropHoverRow;
    if (m_mode == FileListMode::grid)
        paintTile(painter, option.rect, option.palette, index, hovered);
    else
        paintRow(painter, option.rect, option.palette, index, m_mode == FileListMode::list, !m_targetMode, hovered);
    painter->restore();
}

void EntryItemDelegate::paintTrailing(QPainter *painter, const QRect &rect, const QPalette &palette, bool selected) const
{
    if (m_targetMode)
        return;
    if (m_selectionMode) {
        QStyleOptionButton box;
        box.rect = QRect(0, 0, 18, 18);
        box.rect.moveCenter(rect.center());
        box.state = QStyle::State_Enabled | (selected ? QStyle::State_On : QStyle::State_Off);
        box.palette = palette;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
        return;
    }
    // One tinted icon per text colour: themes switch at run time.
    static QHash<QRgb, QIcon> moreByColor;
    const QRgb color = palette.color(QPalette::Text).rgba();
    auto found = moreByColor.find(color);
    if (found == moreByColor.end())
        found = moreByColor.insert(color, browserGlyph(QStringLiteral("more"), palette.color(QPalette::Text)));
    found->paint(painter, rect.adjusted(6, 6, -6, -6));
}

void EntryItemDelegate::paintRow(QPainter *painter, const QRect &rect, const QPalette &palette,
    const QModelIndex &index, bool details, bool trailing, bool hovered) const
{
    const bool selected = index.data(EntryListModel::SelectedRole).toBool();
    if (hovered)
        painter->fillRect(rect, dropHoverColor(palette));
    else if (selected)
        painter->fillRect(rect, palette.color(QPalette::Highlight).lighter(palette.color(QPalette::Window).lightness() < 128 ? 60 : 170));
    const auto entry = index.data(EntryListModel::EntryRole).value<FileEntryPtr>();
    QRect iconBox(rect.left() + 16, rect.center().y() - 20, 40, 40);
    const QPixmap icon = fileTypeIcon(entry ? entry->type : std::nullopt, SvgFileTypeThumbSize::small, 0,
        painter->device()->devicePixelRatioF());
    QRect iconRect(QPoint(), icon.deviceIndependentSize().toSize());
    iconRect.moveCenter(iconBox.center());
    painter->drawPixmap(iconRect, icon);

    const int textLeft = iconBox.right() + 16;
    const int textRight = rect.right() - (trailing ? 56 : 16);
    QFont nameFont = painter->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() + 1);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString detail = details ? index.data(EntryListModel::DetailsRole).toString() : QString();
    const QFontMetrics nameMetrics(nameFont);
    QRect nameRect(textLeft, rect.top(), textRight - textLeft, rect.height());
    if (!detail.isEmpty())
        nameRect = QRect(textLeft, rect.center().y() - nameMetrics.height() - 1, textRight - textLeft, nameMetrics.height());
    painter->setFont(nameFont);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(name, Qt::ElideMiddle, nameRect.width()));
    if (!detail.isEmpty()) {
        QFont detailFont = painter->font();
        detailFont.setPointSizeF(nameFont.pointSizeF() - 2);
        painter->setFont(detailFont);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        const QRect detailRect(textLeft, rect.center().y() + 2, textRight - textLeft, QFontMetrics(detailFont).height());
        painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(detailFont).elidedText(detail, Qt::ElideRight, detailRect.width()));
    }
    if (trailing)
        paintTrailing(painter, trailingRect(rect), palette, selected);
}

void EntryItemDelegate::paintTile(QPainter *painter, const QRect &rect, const QPalette &palette,
    const QModelIndex &index, bool hovered) const
{
    const bool selected = index.data(EntryListModel::SelectedRole).toBool();
    const QRectF tile = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(tile, 4, 4);
    QColor background = palette.color(QPalette::Base);
    if (hovered)
        background = dropHoverColor(palette);
    else if (selected)
        background = palette.color(QPalette::Highlight).lighter(palette.color(QPalette::Window).lightness() < 128 ? 60 : 170);
    painter->fillPath(shape, background);
    painter->setPen(QPen(palette.color(QPalette::Mid), 1));
    painter->drawPath(shape);

    const auto entry = index.data(EntryListModel::EntryRole).value<FileEntryPtr>();
    const QRect picture(rect.left(), rect.top(), rect.width(), rect.height() - gridFooterHeight);
    const QPixmap icon = fileTypeIcon(entry ? entry->type : std::nullopt, SvgFileTypeThumbSize::big, 0,
        painter->device()->devicePixelRatioF());
    QRect iconRect(QPoint(), icon.deviceIndependentSize().toSize());
    iconRect.moveCenter(picture.center());
    painter->drawPixmap(iconRect, icon);

    const int right = rect.right() - (m_targetMode ? 8 : 44);
    const QRect nameRect(rect.left() + 16, rect.bottom() - gridFooterHeight, right - rect.left() - 16, gridFooterHeight);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, nameRect.width()));
    paintTrailing(painter, trailingRect(rect), palette, selected);
}

QPixmap EntryItemDelegate::dragPixmap(const QModelIndex &index, const QPalette &palette, qreal dpr) const
{
    QPixmap pixmap(QSize(300, compactRowHeight) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(palette.color(QPalette::Base));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRow(&painter, QRect(0, 0, 300, compactRowHeight), palette, index, false, false, false);
    return pixmap;
}

} // namespace halvane
