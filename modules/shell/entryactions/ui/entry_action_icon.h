#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace halvane {

// One of this module's SVG icons, tinted in the text colour unless a colour is given.
QIcon entryActionIcon(const QString &name, const QColor &color = QColor());

} // namespace halvane
