/*
 * Draws the entries of a listing as rows or square tiles, reading what it shows from the model's
 * roles at paint time. paint() sends an item to paintRow or paintTile by mode; both lay down a
 * background, then the picture through paintPicture, the name through drawName and the trailing
 * control last. The setters only store state, so whoever calls them must ask the view for a
 * repaint. trailingRect serves both the drawing here and the view's hit test, so the two must keep
 * using the same rectangle. dragPixmap runs the row painter on a pixmap, without a view.
 */
#include "shell/filebrowser/ui/entry_item_delegate.h"

#include "browser/file_entry.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/entry_thumbnail_loader.h"
#include "shell/filebrowser/ui/file_type_icon.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

namespace halvane {

namespace {

// Used for the icon in a row's details line and for the glyph inside a tile's badge, whose circle
// is sized from it.
constexpr int kOfflineIconSize = 12;
constexpr int kFallbackIconSize = 26;

// One tinted glyph per name and colour: themes switch at run time.
const QIcon &tintedGlyph(const QString &name, const QColor &color)
{
    // Never emptied: it grows by one icon per new name and colour. It has no lock, so it belongs
    // to the GUI thread. The returned reference points into the hash and a later insert may move
    // it, so use it at once, as the callers here do.
    static QHash<QString, QIcon> glyphs;
    // The key includes the alpha, for example "offline#ffffffff" for the white badge glyph.
    const QString key = name + QLatin1Char('#') + QString::number(color.rgba(), 16);
    auto found = glyphs.find(key);
    if (found == glyphs.end())
        found = glyphs.insert(key, browserGlyph(name, color));
    return *found;
}

// The image fills the box, cropped to its aspect, smoothly scaled.
void drawCover(QPainter *painter, const QRectF &box, const QImage &image)
{
    // Finds the largest part of the image with the box's proportions. For a 40x40 box and a
    // 200x100 image the source becomes 100x100, centred at (100, 50), so 50 pixels are cut off on
    // the left and on the right.
    QSizeF source = box.size();
    source.scale(image.size(), Qt::KeepAspectRatio);
    QRectF sourceRect(QPointF(), source);
    sourceRect.moveCenter(QRectF(image.rect()).center());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(box, image, sourceRect);
    painter->restore();
}

void drawCentred(QPainter *painter, const QRect &box, const QPixmap &pixmap)
{
    // Works in logical size: a pixmap 80 pixels wide with a ratio of 2 takes 40 units, so it stays
    // sharp without growing.
    QRect target(QPoint(), pixmap.deviceIndependentSize().toSize());
    target.moveCenter(box.center());
    painter->drawPixmap(target, pixmap);
}

void drawFallbackIcon(QPainter *painter, const QRect &box, const QPalette &palette)
{
    // A fixed size, whatever the box: the icon is as large in a row as in a tile.
    QRect target(0, 0, kFallbackIconSize, kFallbackIconSize);
    target.moveCenter(box.center());
    tintedGlyph(QStringLiteral("broken-image"), palette.color(QPalette::PlaceholderText))
        .paint(painter, target);
}

// The name, elided, with every case-insensitive occurrence of the query in the accent colour.
void drawName(QPainter *painter, const QRect &rect, const QString &name, const QString &highlight,
    const QColor &color, const QColor &accent)
{
    // Measures with the painter's current font, so callers must set the font before calling.
    const QFontMetrics metrics(painter->font());
    // Without a query the middle is cut, which keeps the start and the extension readable. With
    // one, the end is cut, so matches near the start stay in view.
    const QString shown
        = metrics.elidedText(name, highlight.isEmpty() ? Qt::ElideMiddle : Qt::ElideRight, rect.width());
    painter->setPen(color);
    if (highlight.isEmpty()) {
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        return;
    }
    QList<QTextLayout::FormatRange> ranges;
    // Matches are sought in the elided text, so positions fit what is drawn and a match behind the
    // ellipsis is not coloured. The step by the query's length keeps ranges apart: "aa" in "aaaa"
    // gives 0 and 2. An empty query must have returned above, or the search would never move on.
    for (qsizetype at = shown.indexOf(highlight, 0, Qt::CaseInsensitive); at >= 0;
         at = shown.indexOf(highlight, at + highlight.size(), Qt::CaseInsensitive)) {
        QTextLayout::FormatRange range;
        range.start = int(at);
        range.length = int(highlight.size());
        range.format.setForeground(accent);
        range.format.setFontWeight(QFont::Bold);
        ranges.append(range);
    }
    QTextLayout layout(shown, painter->font());
    layout.setFormats(ranges);
    // Lines may only be created between beginLayout and endLayout. Just one is made, so text that
    // does not fit never runs into a second line.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(rect.width());
    layout.endLayout();
    // The layout has no vertical alignment of its own, so the line is centred by hand. Text
    // outside the ranges takes the pen set above.
    layout.draw(painter, QPointF(rect.left(), rect.top() + (rect.height() - line.height()) / 2));
}

} // namespace

// Dark or light is judged from the window colour's lightness (0 to 255, split at 128), so the
// result follows whatever palette is passed in.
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

// Rows take the width offered by the view, or 400 when there is none yet. Tiles use the size last
// given to setTileSize, which the view works out from its own width.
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

// In a 400x64 row at the origin this gives x 351, y 15. paintRow ends its text at 343, so 8 pixels
// stay free between them. Change one and the other has to follow.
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
    // No valid index has row -1, so the "none" value never matches.
    const bool hovered = index.row() == m_dropHoverRow;
    if (m_mode == FileListMode::grid)
        paintTile(painter, option.rect, option.palette, index, hovered);
    else
        paintRow(painter, option.rect, option.palette, index, m_mode == FileListMode::list, !m_targetMode,
            hovered);
    // The keyboard's row: a ring inside the item, only while the listing has the focus.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active) && option.widget
        && option.widget->hasFocus()) {
        // The pen reaches 1 pixel to either side of its path, so with the inset of 2 the ring
        // covers pixels 1 to 3 and stays within the item.
        QPen pen(option.palette.color(QPalette::Highlight), 2);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 2, -2, -2), 6, 6);
    }
    painter->restore();
}

void EntryItemDelegate::paintTrailing(QPainter *painter, const QRect &rect, const QPalette &palette, bool selected) const
{
    // Needed for tiles, which call this unconditionally; rows already leave the call out in target
    // mode.
    if (m_targetMode)
        return;
    if (m_selectionMode) {
        // The box is 18 pixels wide, centred in a 32 pixel area, and the whole area takes the
        // click. Without State_Enabled the style would draw it greyed out.
        QStyleOptionButton box;
        box.rect = QRect(0, 0, 18, 18);
        box.rect.moveCenter(rect.center());
        box.state = QStyle::State_Enabled | (selected ? QStyle::State_On : QStyle::State_Off);
        box.palette = palette;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
        return;
    }
    tintedGlyph(QStringLiteral("more"), palette.color(QPalette::Text))
        .paint(painter, rect.adjusted(6, 6, -6, -6));
}

// Details are off in compact rows and in the drag picture, which leaves just the name. Without a
// trailing control the text may run 40 pixels further to the right.
void EntryItemDelegate::paintRow(QPainter *painter, const QRect &rect, const QPalette &palette,
    const QModelIndex &index, bool details, bool trailing, bool hovered) const
{
    const bool selected = index.data(EntryListModel::SelectedRole).toBool();
    // The drop colour wins over the selection. A plain row fills nothing, so what lies behind it
    // shows through. A factor below 100 makes lighter() darken: 60 in a dark theme, 170 in a light
    // one.
    if (hovered)
        painter->fillRect(rect, dropHoverColor(palette));
    else if (selected)
        painter->fillRect(rect, palette.color(QPalette::Highlight).lighter(palette.color(QPalette::Window).lightness() < 128 ? 60 : 170));
    const auto entry = index.data(EntryListModel::EntryRole).value<FileEntryPtr>();
    const QRect iconBox(rect.left() + 16, rect.center().y() - 20, 40, 40);
    paintPicture(painter, iconBox, palette, index, SvgFileTypeThumbSize::small, 4);

    const int textLeft = iconBox.right() + 16;
    const int textRight = rect.right() - (trailing ? 56 : 16);
    QFont nameFont = painter->font();
    // The name is one point above the painter's font and the details one below: 10 gives 11 and 9.
    nameFont.setPointSizeF(nameFont.pointSizeF() + 1);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString detail = details ? index.data(EntryListModel::DetailsRole).toString() : QString();
    const QString directory = details ? index.data(EntryListModel::DirectoryRole).toString() : QString();
    const bool offlineCopy = details && index.data(EntryListModel::OfflineCopyRole).toBool();
    const bool offlineIcon = details && index.data(EntryListModel::OfflineBadgeRole).toBool();
    // An offline copy claims the line even when there is no detail text.
    const bool detailLine = !detail.isEmpty() || offlineCopy;
    QFont detailFont = painter->font();
    detailFont.setPointSizeF(nameFont.pointSizeF() - 2);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics detailMetrics(detailFont);
    const int width = textRight - textLeft;
    // Name, details and folder lines as one block, centred in the row.
    const int lines = (detailLine ? 1 : 0) + (directory.isEmpty() ? 0 : 1);
    // For a name of 18 pixels and two lines of 15 the block is 18 + 2 * 17 = 52 high, so in a 64
    // pixel row it starts 6 pixels down.
    const int blockHeight = nameMetrics.height() + lines * (detailMetrics.height() + 2);
    int y = rect.top() + (rect.height() - blockHeight) / 2;
    painter->setFont(nameFont);
    drawName(painter, QRect(textLeft, y, width, nameMetrics.height()), name,
        index.data(EntryListModel::HighlightRole).toString(), palette.color(QPalette::Text),
        palette.color(QPalette::Highlight));
    y += nameMetrics.height() + 2;
    painter->setFont(detailFont);
    painter->setPen(palette.color(QPalette::PlaceholderText));
    if (detailLine) {
        int x = textLeft;
        if (offlineIcon) {
            const QRect iconRect(
                x, y + (detailMetrics.height() - kOfflineIconSize) / 2, kOfflineIconSize, kOfflineIconSize);
            tintedGlyph(QStringLiteral("offline"), palette.color(QPalette::PlaceholderText))
                .paint(painter, iconRect);
            x += kOfflineIconSize + 2;
        }
        if (offlineCopy)
            x += 5;
        // The left edge moves by up to 14 for the icon and 5 more for an offline copy. The width
        // shrinks by as much, so the right edge stays put.
        const QRect detailRect(x, y, textRight - x, detailMetrics.height());
        painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
            detailMetrics.elidedText(detail, Qt::ElideRight, detailRect.width()));
        y += detailMetrics.height() + 2;
    }
    // Without a details line y has not moved, so the folder takes that place. Cutting the middle
    // keeps both ends of the path.
    if (!directory.isEmpty()) {
        const QRect directoryRect(textLeft, y, width, detailMetrics.height());
        painter->drawText(directoryRect, Qt::AlignLeft | Qt::AlignVCenter,
            detailMetrics.elidedText(directory, Qt::ElideMiddle, width));
    }
    if (trailing)
        paintTrailing(painter, trailingRect(rect), palette, selected);
}

void EntryItemDelegate::paintTile(QPainter *painter, const QRect &rect, const QPalette &palette,
    const QModelIndex &index, bool hovered) const
{
    const bool selected = index.data(EntryListModel::SelectedRole).toBool();
    // The half pixel puts the 1 pixel outline on pixel centres, which keeps it crisp under
    // antialiasing.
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

    const QRect picture(rect.left(), rect.top(), rect.width(), rect.height() - gridFooterHeight);
    painter->save();
    // The picture keeps the tile's rounded corners.
    painter->setClipPath(shape);
    // The radius is 0 because the clip above already rounds the corners; the clip ends with the
    // restore below, before badge and name.
    paintPicture(painter, picture, palette, index, SvgFileTypeThumbSize::big, 0);
    painter->restore();
    if (index.data(EntryListModel::OfflineBadgeRole).toBool())
        paintOfflineBadge(painter, rect);

    // Leaves 44 pixels for the trailing control, or a plain margin of 8 in target mode, where none
    // is drawn.
    const int right = rect.right() - (m_targetMode ? 8 : 44);
    const QRect nameRect(rect.left() + 16, rect.bottom() - gridFooterHeight, right - rect.left() - 16, gridFooterHeight);
    drawName(painter, nameRect, index.data(Qt::DisplayRole).toString(),
        index.data(EntryListModel::HighlightRole).toString(), palette.color(QPalette::Text),
        palette.color(QPalette::Highlight));
    paintTrailing(painter, trailingRect(rect), palette, selected);
}

// A pending thumbnail shows the type icon until it is ready, and an empty picture leaves the box
// blank.
void EntryItemDelegate::paintPicture(QPainter *painter, const QRect &box, const QPalette &palette,
    const QModelIndex &index, SvgFileTypeThumbSize size, int radius) const
{
    const EntryPicture picture = index.data(EntryListModel::PictureRole).value<EntryPicture>();
    switch (picture.state) {
    case EntryPicture::State::ready:
        if (radius > 0) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(box), radius, radius);
            painter->save();
            // Narrows the clip the painter already has instead of replacing it.
            painter->setClipPath(clip, Qt::IntersectClip);
            drawCover(painter, box, picture.image);
            painter->restore();
        } else {
            drawCover(painter, box, picture.image);
        }
        return;
    case EntryPicture::State::failed:
        drawFallbackIcon(painter, box, palette);
        return;
    case EntryPicture::State::empty:
        return;
    case EntryPicture::State::typeIcon:
    case EntryPicture::State::pending:
        break;
    }
    const auto entry = index.data(EntryListModel::EntryRole).value<FileEntryPtr>();
    // An entry that is null asks for the icon of an unknown type. The ratio comes from the device
    // painted on, so a drag pixmap gets an icon at its own resolution.
    drawCentred(painter, box,
        fileTypeIcon(entry ? entry->type : std::nullopt, size, 0, painter->device()->devicePixelRatioF()));
}

// The edge is 12 + 8 = 20. In a 210 pixel tile at the origin x is 2 + int(186 * 0.04) = 9 and y is
// int(142 * 0.04) = 5.
QRect EntryItemDelegate::offlineBadgeRect(const QRect &tileRect)
{
    // Alignment (-0.92, -0.92): 4 % of the free space from the top-left corner.
    const int edge = kOfflineIconSize + 2 * 4;
    const int x = tileRect.left() + 2 + int((tileRect.width() - edge - 4) * 0.04);
    const int y = tileRect.top() + int((tileRect.height() - gridFooterHeight - edge) * 0.04);
    return { x, y, edge, edge };
}

void EntryItemDelegate::paintOfflineBadge(QPainter *painter, const QRect &tileRect) const
{
    const QRect badge = offlineBadgeRect(tileRect);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, int(0.35 * 255)));
    painter->drawEllipse(badge);
    // Taking 4 off each side leaves the 12 pixel glyph inside the 20 pixel circle.
    tintedGlyph(QStringLiteral("offline"), Qt::white).paint(painter, badge.adjusted(4, 4, -4, -4));
    painter->restore();
}

// At a ratio of 2 the pixmap holds 600x96 pixels. The ratio must be set before the painter opens,
// so that paintRow can go on in logical units. The fill is needed because an unselected row paints
// no background.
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
