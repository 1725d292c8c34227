#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace halvane {

// The panel's SVG glyphs (":/icons/transfers/<name>.svg", drawn in "currentColor"), tinted.
QIcon transferIcon(const QString &name, const QColor &color);
// Draws one at paint time, sharp at any scale factor.
void paintTransferIcon(QPainter &painter, const QString &name, const QColor &color, const QRectF &rect);

// The status and button colours of the panel.
QColor transferRed();
QColor transferGreen();
QColor transferYellow();
QColor transferOrange();
QColor transferBlue();

} // namespace halvane
