#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace halvane {

// Writes the bytes into the Downloads folder under the file name (a new file, never replacing
// one) with the "Sharing file..." overlay up while it works, then shows the message for 5 s, or
// "Exporting has failed: " and the error (also logged at WARNING). Gives the written path, or
// "" after a failure.
QFuture<QString> shareExportedFile(const QString &fileName, const QString &message, const QByteArray &bytes);

} // namespace halvane
