/*
 * Adds up the size, file count and folder count below a folder key and words them for display.
 * Storage has only flat keys, so folders are inferred from the slashes in the listed keys.
 */
#include "entryactions/folder_usage.h"

#include "s3/requests/s3_client.h"
#include "shell/format_byte_size.h"

#include <QSet>

namespace halvane {

StorageUsageStats computeFolderUsageStats(
    const S3Client &client, const QString &bucket, const QString &folderKey)
{
    qint64 usedBytes = 0;
    qint64 fileCount = 0;
    QSet<QString> folders;
    for (const S3ObjectInfo &object : client.listAllObjects(bucket, folderKey)) {
        QString relative = object.key.value_or(QString()).mid(folderKey.size());
        // A key ending in "/" is a folder marker: it counts as a folder and adds nothing to files
        // or bytes.
        if (relative.endsWith(QLatin1Char('/'))) {
            relative.chop(1);
            if (!relative.isEmpty())
                folders.insert(relative);
        } else {
            ++fileCount;
            usedBytes += object.size.value_or(0);
        }
        // Adds every parent folder, even one without a marker: "x/y/z.txt" gives "x/y", then "x".
        // The set counts a folder shared by many files once.
        for (qsizetype slash = relative.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = relative.lastIndexOf(QLatin1Char('/'), slash - 1))
            folders.insert(relative.left(slash));
    }
    StorageUsageStats stats;
    stats.usedBytes = usedBytes;
    stats.fileCount = fileCount;
    stats.folderCount = folders.size();
    return stats;
}

QString folderStatsText(const StorageUsageStats &stats)
{
    const qint64 bytes = stats.usedBytes.value_or(0);
    QString text = QString::number(stats.fileCount.value_or(0)) + QStringLiteral(" files ");
    // Without a folder count the directories part is left out, whereas a missing file count reads
    // as 0.
    if (stats.folderCount)
        text
            += QStringLiteral("and ") + QString::number(*stats.folderCount) + QStringLiteral(" directories ");
    return text + QStringLiteral("taking ") + formatByteSize(bytes) + QStringLiteral(" (")
        + QString::number(bytes) + QStringLiteral("B)");
}

} // namespace halvane
