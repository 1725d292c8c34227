#pragma once

#include <QIcon>
#include <QString>

namespace halvane {

// A player icon ("repeat", "repeat_one", "shuffle", "fullscreen", "fullscreen_exit") in the given colour.
QIcon playerIcon(const QString &name, const QColor &color);
// The product icon shipped with the application, at the given size.
QPixmap productArtwork(int size);

} // namespace halvane
