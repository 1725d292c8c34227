#include "profiles/ui/connection_icons.h"

#include "shell/ui/window/svg_icon.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

static void initConnectionIconResources()
{
    Q_INIT_RESOURCE(connections_icons);
}

namespace halvane {

QIcon connectionIcon(const QString &name, const QColor &color)
{
    static const bool registered = [] {
        initConnectionIconResources();
        return true;
    }();
    (void)registered;
    QFile file(QStringLiteral(":/icons/connections/") + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return svgIcon(name, color);
    QByteArray svg = file.readAll();
    const QColor fill = color.isValid() ? color : QApplication::palette().color(QPalette::WindowText);
    svg.replace("currentColor", fill.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QIcon icon;
    // Sizes up to the largest use at a scale factor of 2.
    for (const int size : { 16, 24, 32, 48, 96 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace halvane
