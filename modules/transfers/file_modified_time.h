#pragma once

#include <QString>

namespace halvane {

// The file's modification time in milliseconds since the epoch, as QFileInfo gives it, read
// without a local-time conversion: that conversion looks up the time zone under a lock the C
// library shares between threads, which upload workers would otherwise queue on for every file.
qint64 fileModifiedMs(const QString &path);

} // namespace halvane
