/*
 * Builds the tinted sync icons and registers their built-in resource once, on the first call.
 */
#include "sync/ui/sync_icon.h"

#include "shell/ui/window/svg_icon.h"

// Stands outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initSyncIcons()
{
    Q_INIT_RESOURCE(sync_icons);
}

namespace halvane {

QIcon syncIcon(const QString &name, const QColor &color)
{
    static const bool registered = [] {
        initSyncIcons();
        return true;
    }();
    (void)registered;
    return svgTintedIcon(QStringLiteral(":/icons/sync/") + name + QStringLiteral(".svg"), color);
}

} // namespace halvane
