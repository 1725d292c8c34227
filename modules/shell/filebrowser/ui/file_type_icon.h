#pragma once

#include "core/settings/shared_enums.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>

class QToolButton;
class QWidget;

namespace halvane {

// The picture of an entry type at 17, 26 or 74 px (or an explicit size), rendered once per size
// and device pixel ratio and shared by every row that shows it.
QPixmap fileTypeIcon(const std::optional<QString> &type, SvgFileTypeThumbSize size, int explicitSize = 0,
    qreal devicePixelRatio = 1.0);
// A glyph of the file browser's bars, tinted in the colour (the text colour when none is given).
QIcon browserGlyph(const QString &name, const QColor &color = QColor());
// An icon-only bar button, named by its tooltip for screen readers.
QToolButton *browserIconButton(QWidget *parent, const QIcon &icon, const QString &tooltip, int iconSize);

} // namespace halvane
