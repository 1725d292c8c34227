#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"
#include "s3/checks/storage_stats.h"

#include <QString>

namespace halvane {

class StorageOperations;

// "Stats" of a folder: bytes, files and distinct folders below it, through the same folder-contents
// count for S3 and rclone profiles (S3 lists "<key>/" so "docs" never counts "docs-old/" or
// "docs.txt"; rclone lists the remote below the folder's path). Blocks.
StorageUsageStats folderStatsOf(
    StorageOperations &operations, const StorageProfile &profile, const FileEntry &folder);

// "12 files and 3 directories taking 1.50 MB (1500000B)".
QString folderStatsText(const StorageUsageStats &stats);

} // namespace halvane
