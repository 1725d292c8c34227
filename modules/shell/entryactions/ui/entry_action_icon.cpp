/*
 * Builds tinted icons from the module's compiled-in SVG resources, registering them on first use.
 */
#include "shell/entryactions/ui/entry_action_icon.h"

#include "shell/ui/window/svg_icon.h"

// Q_INIT_RESOURCE can't be used inside a namespace, hence this global function.
static void initEntryActionIcons()
{
    Q_INIT_RESOURCE(entryactions_icons);
}

namespace halvane {

QIcon entryActionIcon(const QString &name, const QColor &color)
{
    static const bool registered = [] {
        initEntryActionIcons();
        return true;
    }();
    (void)registered;
    return svgTintedIcon(QStringLiteral(":/icons/entryactions/") + name + QStringLiteral(".svg"), color);
}

} // namespace halvane
