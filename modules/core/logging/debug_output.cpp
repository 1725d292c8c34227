/*
 * Writes a line to qDebug after redactSecrets has processed it.
 */
#include "core/logging/debug_output.h"

#include "core/network/redaction.h"

#include <QDebug>

namespace halvane {

void debugOutput(const QString &line)
{
    qDebug().noquote() << redactSecrets(line);
}

} // namespace halvane
