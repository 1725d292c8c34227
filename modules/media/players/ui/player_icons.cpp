/*
 * Builds icons from SVG resources compiled into the program, tinting the player ones.
 */
#include "media/players/ui/player_icons.h"

#include "shell/ui/window/svg_icon.h"

#include <QPixmap>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits outside halvane.
static void initPlayerResources()
{
    Q_INIT_RESOURCE(player_icons);
}

namespace halvane {

QIcon playerIcon(const QString &name, const QColor &color)
{
    initPlayerResources();
    return svgTintedIcon(QStringLiteral(":/icons/players/%1.svg").arg(name), color);
}

QPixmap productArtwork(int size)
{
    return svgFileIcon(QStringLiteral(":/assets/icons/halvane.svg")).pixmap(size, size);
}

} // namespace halvane
