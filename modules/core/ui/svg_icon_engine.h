#pragma once

#include <QByteArray>
#include <QIcon>

namespace halvane {

// An icon that renders the SVG at paint time, so it stays sharp at every size and device pixel
// ratio; disabled icons are drawn at 40 %.
QIcon iconFromSvg(const QByteArray &svg);

} // namespace halvane
