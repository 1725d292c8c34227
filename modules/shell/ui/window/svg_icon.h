#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace halvane {

// One of the shell's SVG icons (":/icons/shell/<name>.svg"), drawn in the colour at any size and
// scale factor. The palette's text colour when none is given.
QIcon svgIcon(const QString &name, const QColor &color = QColor());
// Any SVG resource or file, drawn as it is.
QIcon svgFileIcon(const QString &path);

} // namespace halvane
