#pragma once

#include "s3/checks/storage_stats.h"

#include <QString>

namespace halvane {

class S3Client;

// The current objects under a folder key: bytes, files and distinct folders below it. Blocks.
StorageUsageStats computeFolderUsageStats(
    const S3Client &client, const QString &bucket, const QString &folderKey);

// "12 files and 3 directories taking 1.50 MB (1500000B)".
QString folderStatsText(const StorageUsageStats &stats);

} // namespace halvane
