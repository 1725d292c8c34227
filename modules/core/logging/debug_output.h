#pragma once

#include <QString>

namespace halvane {

// Diagnostic lines that are not kept in the logs table ("loadEntries: ", "Loading page ", ...).
// They pass the redaction helper first, since the crash-report client may record them.
void debugOutput(const QString &line);

} // namespace halvane
