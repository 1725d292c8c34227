#include "shell/entryactions/folder_usage.h"

#include "s3/requests/s3_client.h"
#include "shell/format_byte_size.h"

namespace halvane {

StorageUsageStats computeFolderUsageStats(
    const S3Client &client, const QString &bucket, const QString &folderKey)
{
    return computePrefixUsageStats(client, bucket, folderKey);
}

QString folderStatsText(const StorageUsageStats &stats)
{
    const qint64 bytes = stats.usedBytes.value_or(0);
    QString text = QString::number(stats.fileCount.value_or(0)) + QStringLiteral(" files ");
    if (stats.folderCount)
        text
            += QStringLiteral("and ") + QString::number(*stats.folderCount) + QStringLiteral(" directories ");
    return text + QStringLiteral("taking ") + formatByteSize(bytes) + QStringLiteral(" (")
        + QString::number(bytes) + QStringLiteral("B)");
}

} // namespace halvane
