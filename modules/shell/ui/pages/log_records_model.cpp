/*
 * Holds the log records for a list view and draws them as rows of varying height. The model turns
 * a record into role values, and the delegate reads only those roles, splitting the display text
 * back into number and message. sizeHint() and paint() share layoutMessage(), the fonts and the
 * spacing constants; a change to one of the two has to be made in the other as well, or text is
 * cut off or runs into the next row.
 */
#include "shell/ui/pages/log_records_model.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace halvane {

namespace {

constexpr int kPadding = 10;
constexpr int kDot = 10;
// 10 + 10 + 14 = 34: the text starts 14 pixels to the right of the dot.
constexpr int kTextLeft = kPadding + kDot + 14;

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so 128 splits the range in the middle.
    return palette.color(QPalette::Window).lightness() < 128;
}

// Lays the message out after the "#i " number on the first line and across the full width below;
// gives the height used.
qreal layoutMessage(QTextLayout &layout, int width, int indent, const QFontMetrics &metrics)
{
    QTextOption wrap;
    // Log messages can hold long paths or addresses without spaces; breaking at any character
    // keeps them inside the row.
    wrap.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // With a width of 556 and an indent of 30, the first line is 526 wide and starts at x =
        // 30, the later ones are 556 wide and start at 0. The floor of 1 keeps the width positive
        // when the number alone fills the row.
        line.setLineWidth(std::max(1, width - (first ? indent : 0)));
        line.setPosition(QPointF(first ? indent : 0, y));
        // Lines advance by the spacing of the metrics passed in, so these must belong to the font
        // of the layout.
        y += metrics.lineSpacing();
        first = false;
    }
    layout.endLayout();
    // At least one line is counted, so an empty message still leaves room for its number.
    return std::max<qreal>(y, metrics.lineSpacing());
}

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// Cuts after the first space: "#3 Sync started" gives "#3 " here and "Sync started" in
// messagePart(). Without a space, indexOf() gives -1, so this part is empty and the other is the
// whole title; the two always join back to the title.
QString numberPart(const QString &title)
{
    return title.left(title.indexOf(QLatin1Char(' ')) + 1);
}

QString messagePart(const QString &title)
{
    return title.mid(title.indexOf(QLatin1Char(' ')) + 1);
}

QFont subtitleFont()
{
    QFont font = QApplication::font();
    font.setPointSize(12);
    return font;
}

} // namespace

void LogRecordsModel::setRecords(std::optional<QList<Log>> records)
{
    // The whole list is swapped inside a model reset, so views drop their old indexes and
    // selection instead of pointing at rows that are gone.
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

int LogRecordsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a record, and records have no children in this flat list. Records not
    // loaded yet count as zero rows.
    return parent.isValid() || !m_records ? 0 : int(m_records->size());
}

QString LogRecordsModel::titleText(int position, const Log &record)
{
    return QLatin1Char('#') + QString::number(position) + QLatin1Char(' ') + record.message;
}

QString LogRecordsModel::subtitleText(const Log &record)
{
    return QLatin1Char('[') + record.context1 + QStringLiteral("] Logged on ")
        + QLocale(QLocale::English, QLocale::UnitedStates)
              .toString(record.createdAt(), QStringLiteral("dd MMM yyyy HH:mm:ss.zzz"));
}

QVariant LogRecordsModel::data(const QModelIndex &index, int role) const
{
    if (!m_records || !index.isValid() || index.row() >= m_records->size())
        return {};
    const Log &record = m_records->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The number is the row, so the first record reads "#0 ".
        return titleText(index.row(), record);
    case Qt::ToolTipRole:
        // An empty QVariant means no tooltip, where an empty string would still be a value.
        return record.context2.isEmpty() ? QVariant() : QVariant(record.context2);
    case LevelRole:
        return record.level;
    case ContextRole:
        return record.context1;
    case CreatedAtRole:
        return record.createdAt();
    case SubtitleRole:
        return subtitleText(record);
    default:
        return {};
    }
}

// Level names are compared exactly, in upper case; any other name takes the grey dot and a 10 %
// tint of the primary colour. For INFO the background is an invalid QColor, which paint() tests
// before filling.
LogLevelColors logLevelColors(const QString &level, bool dark, const QColor &primary)
{
    const auto tinted = [dark](QColor color) {
        color.setAlphaF(dark ? 0.25 : 0.075);
        return color;
    };
    if (level == QLatin1String("INFO"))
        return { primary, QColor() };
    if (level == QLatin1String("SEVERE")) {
        const QColor red(0xFF, 0x52, 0x52);
        return { red, tinted(red) };
    }
    if (level == QLatin1String("WARNING")) {
        const QColor orange(0xFF, 0xAB, 0x40);
        return { orange, tinted(orange) };
    }
    QColor background = primary;
    background.setAlphaF(0.10);
    return { QColor(0x9E, 0x9E, 0x9E), background };
}

QFont LogRecordDelegate::messageFont()
{
    QFont font(QStringLiteral("Inconsolata"));
    font.setStyleHint(QFont::Monospace);
    // The second family is the system's fixed-width font, used when the first is not installed, so
    // the message stays monospaced.
    font.setFamilies(
        { QStringLiteral("Inconsolata"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family() });
    font.setPointSize(14);
    return font;
}

QSize LogRecordDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row 600 wide leaves 600 - 34 - 10 = 556 for the text. Before the view has given a width,
    // 800 stands in for it, and narrower rows are measured as 200.
    const int width
        = std::max(200, option.rect.width() > 0 ? option.rect.width() : 800) - kTextLeft - kPadding;
    const QString title = index.data(Qt::DisplayRole).toString();
    const QFont mono = messageFont();
    QTextLayout layout(messagePart(title), mono);
    // The number is painted in bold, so the indent must be measured in bold too.
    const int indent = QFontMetrics(boldOf(mono)).horizontalAdvance(numberPart(title));
    const qreal height = layoutMessage(layout, width, indent, QFontMetrics(mono));
    // The sum follows paint() from top to bottom: padding, message, a gap of 4, subtitle, padding.
    // The message height is rounded up so that a fraction of a pixel does not clip the subtitle.
    return { width,
        kPadding + int(std::ceil(height)) + 4 + QFontMetrics(subtitleFont()).height() + kPadding };
}

void LogRecordDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QPalette &palette = option.palette;
    const bool dark = isDark(palette);
    const auto colors = logLevelColors(
        index.data(LogRecordsModel::LevelRole).toString(), dark, palette.color(QPalette::Highlight));
    const QRect row = option.rect;
    if (colors.background.isValid())
        painter->fillRect(row, colors.background);
    // Laid over the level tint with an alpha of 40 out of 255, so a selected row still shows its
    // level.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(row,
            QColor(palette.color(QPalette::Highlight).red(), palette.color(QPalette::Highlight).green(),
                palette.color(QPalette::Highlight).blue(), 40));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colors.dot);
    painter->drawEllipse(QRectF(row.left() + kPadding, row.top() + kPadding + 6, kDot, kDot));

    const QString title = index.data(Qt::DisplayRole).toString();
    const QString number = numberPart(title);
    // Only the top left corner and the width matter here: the text is aligned to the top, so the
    // box may reach below the row.
    const QRect textBox(
        row.left() + kTextLeft, row.top() + kPadding, row.width() - kTextLeft - kPadding, row.height());
    const QFont mono = messageFont();
    const QFont monoBold = boldOf(mono);
    painter->setFont(monoBold);
    painter->setPen(dark ? QColor(255, 255, 255, 178) : QColor(0x75, 0x75, 0x75));
    painter->drawText(textBox, Qt::AlignLeft | Qt::AlignTop, number);
    // QTextLayout draws with the painter's current pen, so the grey of the number has to be
    // replaced before layout.draw().
    painter->setPen(palette.color(QPalette::Text));
    const QFontMetrics monoMetrics(mono);
    QTextLayout layout(messagePart(title), mono);
    const qreal y = layoutMessage(
        layout, textBox.width(), QFontMetrics(monoBold).horizontalAdvance(number), monoMetrics);
    layout.draw(painter, textBox.topLeft());

    painter->setFont(subtitleFont());
    painter->setPen(QColor(0x9E, 0x9E, 0x9E));
    const int subtitleTop = textBox.top() + int(std::ceil(y)) + 4;
    painter->drawText(
        QRect(textBox.left(), subtitleTop, textBox.width(), QFontMetrics(subtitleFont()).height()),
        Qt::AlignLeft | Qt::AlignVCenter, index.data(LogRecordsModel::SubtitleRole).toString());
    QColor divider = palette.color(QPalette::WindowText);
    divider.setAlphaF(0.12);
    painter->setPen(divider);
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    // Undoes the pen, brush, font and antialiasing set above, as the view goes on using the same
    // painter for other rows.
    painter->restore();
}

} // namespace halvane
