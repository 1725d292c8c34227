#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace halvane::test {

// A small JPEG of one colour: pictures a test can tell apart by their bytes.
QByteArray jpegBytes(QColor color, QSize size = QSize(24, 16));

} // namespace halvane::test
