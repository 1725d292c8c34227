#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace halvane {

// One of the sync screens' icons (":/icons/sync/<name>.svg"), tinted like the shell's.
QIcon syncIcon(const QString &name, const QColor &color = QColor());

} // namespace halvane
