#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"
#include "s3/checks/storage_stats.h"

#include <optional>

namespace halvane {

class StorageOperations;
struct RcloneListEntry;
struct S3ObjectInfo;

// The file entry of a listed object (name from its decrypted path) or of an rclone file item.
FileEntryPtr fileEntryFromObject(const S3ObjectInfo &object, const QString &decryptedPath);
FileEntryPtr fileEntryFromRcloneItem(const RcloneListEntry &item);

// Blocking. The entries with every folder replaced by the files below it, in listing order: the
// objects under its key for S3 profiles (placeholders ".blank" and ".empty" left out, names
// decrypted), the remote's files below its path for rclone profiles. Files stay as they are.
FileEntryList expandFoldersToFileEntries(StorageOperations &operations, const StorageProfile &profile,
    const FileEntryList &entries, const std::optional<QString> &shareId = std::nullopt);

// Blocking. Bytes, files and distinct folders below a prefix ("" for everything); the other
// fields are 0. Listing failures are the caller's.
StorageUsageStats computeFolderUsageStats(
    StorageOperations &operations, const StorageProfile &profile, const QString &prefix = {});

} // namespace halvane
