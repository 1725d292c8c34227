#pragma once

#include "browser/file_entry.h"

#include <QFuture>
#include <QString>

namespace halvane {

class TransferManager;

// "Create file": stores an empty object named `fileName` in the folder (the root when none) of
// the current profile and gives its entry: the size is the bare header size when the profile
// encrypts. Fails with the store's error.
QFuture<FileEntryPtr> uploadBytesAsEntry(
    TransferManager &manager, const QString &fileName, const FileEntryPtr &folder);

} // namespace halvane
