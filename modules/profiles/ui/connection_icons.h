#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace halvane {

// An icon of the connection screens: one of their own (":/icons/connections/<name>.svg") or,
// failing that, the shell's icon of that name; drawn in the colour (the palette's text colour
// when none is given), so it reads in both themes.
QIcon connectionIcon(const QString &name, const QColor &color = QColor());

} // namespace halvane
