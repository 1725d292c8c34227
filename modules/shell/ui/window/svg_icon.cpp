/*
 * Loads SVG data from resources or files and turns it into icons. Named shell icons go through the
 * tinting path, while svgFileIcon leaves the drawing's colours alone.
 */
#include "shell/ui/window/svg_icon.h"

#include "core/ui/svg_icon_engine.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

// Stays outside the namespace because Q_INIT_RESOURCE declares functions that must be global, or
// linking fails.
static void initShellIconResources()
{
    Q_INIT_RESOURCE(shell_icons);
    // The application icon lives with the desktop entries.
    Q_INIT_RESOURCE(desktop_entries);
}

namespace halvane {

namespace {

QByteArray readResource(const QString &path)
{
    // The static initialiser registers the resources once, before the first read.
    static const bool registered = [] {
        initShellIconResources();
        return true;
    }();
    (void)registered;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

QIcon svgIcon(const QString &name, const QColor &color)
{
    return svgTintedIcon(QStringLiteral(":/icons/shell/") + name + QStringLiteral(".svg"), color);
}

QIcon svgTintedIcon(const QString &path, const QColor &color)
{
    QByteArray svg = readResource(path);
    const QColor fill = color.isValid() ? color : QApplication::palette().color(QPalette::WindowText);
    // Only "currentColor" is replaced, as "#rrggbb", so any alpha in the colour is dropped.
    svg.replace("currentColor", fill.name(QColor::HexRgb).toLatin1());
    return iconFromSvg(svg);
}

QIcon svgFileIcon(const QString &path)
{
    readResource(QString());
    return iconFromSvg(readResource(path));
}

} // namespace halvane
