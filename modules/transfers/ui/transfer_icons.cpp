/*
 * Loads the panel's SVG glyphs from the Qt resources, colours them and hands them out as a QIcon
 * or paints them directly. Both ways go through tintedSvg, which keeps the untinted sources in a
 * cache and applies the colour per call.
 */
#include "transfers/ui/transfer_icons.h"

#include "core/ui/svg_icon_engine.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// Stands outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initTransferIconResources()
{
    Q_INIT_RESOURCE(transfers_icons);
}

namespace halvane {

namespace {

QByteArray tintedSvg(const QString &name, const QColor &color)
{
    static const bool registered = [] {
        initTransferIconResources();
        return true;
    }();
    (void)registered;
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(name);
    if (it == sources.end()) {
        QFile file(QStringLiteral(":/icons/transfers/") + name + QStringLiteral(".svg"));
        // A file that cannot be opened is cached as empty data, so it is not tried again.
        it = sources.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    // The replacement works on a copy; the cached source keeps "currentColor" for the next colour.
    // HexRgb carries no alpha.
    QByteArray svg = *it;
    return svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
}

} // namespace

QIcon transferIcon(const QString &name, const QColor &color)
{
    return iconFromSvg(tintedSvg(name, color));
}

void paintTransferIcon(QPainter &painter, const QString &name, const QColor &color, const QRectF &rect)
{
    QSvgRenderer renderer(tintedSvg(name, color));
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, rect);
}

QColor transferRed()
{
    return QColor(0xEF, 0x44, 0x44);
}

QColor transferGreen()
{
    return QColor(0x22, 0xC5, 0x5E);
}

QColor transferYellow()
{
    return QColor(0xCA, 0x8A, 0x04);
}

QColor transferOrange()
{
    return QColor(0xF9, 0x73, 0x16);
}

QColor transferBlue()
{
    return QColor(0x3B, 0x82, 0xF6);
}

} // namespace halvane
