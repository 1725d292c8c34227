/*
 * Turns the SVG files in the file browser's resources into pixmaps and icons. Both the file type
 * icons and the glyphs read their file through one function, which registers the resources on
 * first use, and are drawn by the same renderer. File type icons are cached for the whole run,
 * while glyphs are drawn anew for each call because their colour can differ.
 */
#include "shell/filebrowser/ui/file_type_icon.h"

#include "core/settings/enum_labels.h"
#include "shell/filebrowser/listing_rules.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QToolButton>

// Q_INIT_RESOURCE does not work inside a namespace, so this function has to stay at global scope.
static void initFileBrowserIcons()
{
    Q_INIT_RESOURCE(filebrowser_icons);
}

namespace halvane {

namespace {

QByteArray readIcon(const QString &file)
{
    // The static initialiser runs the registration once, before the first file is opened.
    static const bool registered = [] {
        initFileBrowserIcons();
        return true;
    }();
    (void)registered;
    QFile resource(QStringLiteral(":/icons/filebrowser/") + file);
    // A missing file gives empty bytes, not an error.
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

QPixmap render(const QByteArray &svg, int px, qreal dpr)
{
    // The pixmap is sized in device pixels: 38 at a ratio of 2 makes 76 by 76.
    QPixmap pixmap(QSize(px, px) * dpr);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, px * dpr, px * dpr));
    painter.end();
    // Set only after drawing, as the target rectangle above is in device pixels. Set earlier, a
    // ratio of 2 would scale the drawing a second time.
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

QPixmap fileTypeIcon(const std::optional<QString> &type, SvgFileTypeThumbSize size, int explicitSize, qreal dpr)
{
    const QString asset = fileTypeAssetName(type);
    // An explicit size of 0 or less counts as not given.
    const int px = thumbEdge(size, explicitSize > 0 ? std::optional<int>(explicitSize) : std::nullopt);
    static QHash<QString, QPixmap> cache;
    // The key holds all that changes the picture, so screens with different ratios get their own
    // entries, such as "@38x1" and "@38x2" after the asset name.
    const QString key = asset + QLatin1Char('@') + QString::number(px) + QLatin1Char('x') + QString::number(dpr);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QPixmap pixmap = render(readIcon(asset), px, dpr);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon browserGlyph(const QString &name, const QColor &color)
{
    QByteArray svg = readIcon(QStringLiteral("glyph-") + name + QStringLiteral(".svg"));
    // The palette is read now, so an icon made before a theme change keeps its old colour.
    const QColor fill = color.isValid() ? color : QApplication::palette().color(QPalette::WindowText);
    // HexRgb leaves out alpha, so a half-transparent colour is drawn solid.
    svg.replace("currentColor", fill.name(QColor::HexRgb).toLatin1());
    QIcon icon;
    for (const int px : { 16, 20, 24, 32, 48 })
        icon.addPixmap(render(svg, px, 1.0));
    return icon;
}

QToolButton *browserIconButton(QWidget *parent, const QIcon &icon, const QString &tooltip, int iconSize)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    // The button shows no text, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace halvane
