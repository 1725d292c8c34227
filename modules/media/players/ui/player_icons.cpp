#include "media/players/ui/player_icons.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void initPlayerResources()
{
    Q_INIT_RESOURCE(player_icons);
    Q_INIT_RESOURCE(desktop_entries);
}

namespace halvane {

namespace {

QPixmap renderSvg(const QByteArray &svg, int size)
{
    QSvgRenderer renderer(svg);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

QIcon playerIcon(const QString &name, const QColor &color)
{
    initPlayerResources();
    QFile file(QStringLiteral(":/icons/players/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name().toLatin1());
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64 })
        icon.addPixmap(renderSvg(svg, size));
    return icon;
}

QPixmap productArtwork(int size)
{
    initPlayerResources();
    QFile file(QStringLiteral(":/assets/icons/halvane.svg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return renderSvg(file.readAll(), size);
}

} // namespace halvane
