/*
 * Builds the preview's icons from small SVG fragments, rasterised on demand in the colour asked
 * for. The fragment for an icon is wrapped in a common SVG element that sets the stroke, then
 * painted into a pixmap. That pixmap goes either into a QIcon with several sizes or into a
 * fixed-size label that allows for the screen's pixel ratio.
 */
#include "media/ui/preview_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace halvane {

namespace {

// Coordinates are in the 24 by 24 view box that render() declares. Shapes are stroked and not
// filled, so a new icon must read as an outline.
QByteArray pathsOf(PreviewIcon icon)
{
    switch (icon) {
    case PreviewIcon::file:
        return "<path d='M6 2h8l6 6v14H6z'/><path d='M14 2v6h6'/>";
    case PreviewIcon::folder:
        return "<path d='M2 5h7l2 3h11v12H2z'/>";
    case PreviewIcon::brokenImage:
        return "<path d='M3 3h18v10l-4-3-4 4-3-3-7 6z'/><path d='M3 17v4h18v-5l-3 3-3-2-4 3z'/>";
    case PreviewIcon::chevronLeft:
        return "<path d='M15 4l-8 8 8 8'/>";
    case PreviewIcon::chevronRight:
        return "<path d='M9 4l8 8-8 8'/>";
    case PreviewIcon::openExternally:
        return "<path d='M14 3h7v7'/><path d='M21 3l-9 9'/><path d='M19 14v7H3V5h7'/>";
    case PreviewIcon::back:
        return "<path d='M20 12H5'/><path d='M11 5l-7 7 7 7'/>";
    case PreviewIcon::more:
        return "<circle cx='12' cy='5' r='1.2'/><circle cx='12' cy='12' r='1.2'/><circle cx='12' cy='19' "
               "r='1.2'/>";
    }
    // Reached only for a value outside the enum; render() then yields a transparent pixmap.
    return {};
}

QPixmap render(PreviewIcon icon, const QColor &colour, int size)
{
    // colour.name() gives "#rrggbb", so an alpha value in the colour is dropped.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='"
        + colour.name().toLatin1() + "' stroke-width='1.8' stroke-linecap='round' stroke-linejoin='round'>"
        + pathsOf(icon) + "</svg>";
    QSvgRenderer renderer(svg);
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined content, so it must be cleared before the strokes are drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

QIcon previewIcon(PreviewIcon icon, const QColor &colour)
{
    QIcon result;
    // Rendering at each size keeps the lines sharp, where scaling one pixmap would blur them.
    for (int size : { 16, 24, 32, 48, 64, 96 })
        result.addPixmap(render(icon, colour, size));
    return result;
}

QLabel *previewIconLabel(PreviewIcon icon, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    // Drawn in device pixels and shown in logical ones: size 64 at ratio 1.5 gives a 96 pixel
    // pixmap that still fills 64 by 64. Without a parent the ratio is taken as 1.
    QPixmap pixmap = render(icon, label->palette().color(QPalette::WindowText), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

QLabel *entryTypeIconLabel(const FileEntry &entry, int size, QWidget *parent)
{
    QLabel *label
        = previewIconLabel(entry.isFolder() ? PreviewIcon::folder : PreviewIcon::file, size, parent);
    // The picture carries no text, so screen readers get the kind of entry from this name.
    label->setAccessibleName(entry.isFolder() ? QStringLiteral("Folder") : QStringLiteral("File"));
    return label;
}

} // namespace halvane
