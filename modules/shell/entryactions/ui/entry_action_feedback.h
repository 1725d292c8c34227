#pragma once

#include <QString>

namespace halvane {

// The shell's toasts for the files that also see the browser controller: the browser's and the
// shell's toast kinds share a name and can't meet in one file until the two are one.
void showEntryActionToast(const QString &text);
void showEntryActionErrorToast(const QString &text);

} // namespace halvane
