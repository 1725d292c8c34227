#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QFuture>

namespace halvane {

// "Invalidate thumbnail": the stored thumbnail and its local copy removed on a worker, then
// "Thumbnail cache deleted", "No thumbnail cache to delete." or, as an error toast,
// "Thumbnail cache delete failed. " with the error.
QFuture<void> invalidateThumbnail(const StorageProfile &profile, const FileEntry &entry);

} // namespace halvane
