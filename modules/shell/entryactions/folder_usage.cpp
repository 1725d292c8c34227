/*
 * Counts what lies below a folder through the shared folder-contents count and words the result as
 * one line for display.
 */
#include "shell/entryactions/folder_usage.h"

#include "browser/listings/folder_contents.h"
#include "profiles/profile_options.h"
#include "shell/format_byte_size.h"

namespace halvane {

StorageUsageStats folderStatsOf(
    StorageOperations &operations, const StorageProfile &profile, const FileEntry &folder)
{
    // rclone entries list by their path on the remote; S3 entries by their (possibly encrypted) key.
    const QString prefix = isRcloneProfile(profile) ? folder.filePath.value_or(folder.id) : folder.id;
    return computeFolderUsageStats(operations, profile, prefix);
}

QString folderStatsText(const StorageUsageStats &stats)
{
    const qint64 bytes = stats.usedBytes.value_or(0);
    QString text = QString::number(stats.fileCount.value_or(0)) + QStringLiteral(" files ");
    // An unknown folder count drops the phrase, while unknown files or bytes read as 0: 12 files
    // of unknown size give "12 files taking ", then the formatted 0 and "(0B)".
    if (stats.folderCount)
        text
            += QStringLiteral("and ") + QString::number(*stats.folderCount) + QStringLiteral(" directories ");
    return text + QStringLiteral("taking ") + formatByteSize(bytes) + QStringLiteral(" (")
        + QString::number(bytes) + QStringLiteral("B)");
}

} // namespace halvane
