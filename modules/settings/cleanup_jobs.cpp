/*
 * Housekeeping for local folders and for S3 buckets, with the texts that report the results. The
 * folder functions test for symbolic links before anything else, so they never measure or delete
 * what a link points to. The two bucket jobs walk a listing page by page, act on each page before
 * asking for the next, and stop at the last page or when the markers no longer move. Their counts
 * are meant for the matching notice functions.
 */
#include "settings/cleanup_jobs.h"

#include "s3/multipart/multipart_calls.h"
#include "s3/requests/s3_client.h"
#include "settings/while_alive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <stdexcept>

namespace halvane {

qint64 directorySize(const QString &dir)
{
    const QFileInfo root(dir);
    if (!root.isDir() || root.isSymLink())
        return 0;
    qint64 total = 0;
    // QDirIterator does not descend through links without FollowSymlinks.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isFile() looks through a link to its target, so the link test has to stand beside it.
        if (info.isSymLink() || !info.isFile())
            continue;
        total += info.size();
    }
    return total;
}

namespace {

// Removes one entry; folders are emptied first, and a link is unlinked without being followed.
bool removeEntry(const QFileInfo &info)
{
    // isDir() is also true for a link to a folder. Without the link test first, the recursion
    // would empty the folder behind the link.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(info.absoluteFilePath());
    bool ok = true;
    const QFileInfoList children
        = QDir(info.absoluteFilePath())
              .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &child : children)
        ok = removeEntry(child) && ok;
    // rmdir() removes only an empty folder, so it fails here too if a child is left.
    return QDir().rmdir(info.absoluteFilePath()) && ok;
}

} // namespace

void clearDirectoryContents(const QString &dir)
{
    // A missing folder, a plain file or a link in place of the folder is silently left alone.
    const QFileInfo root(dir);
    if (!root.exists() || root.isSymLink() || !root.isDir())
        return;
    QStringList failed;
    const QFileInfoList entries
        = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Only names directly in the folder are collected; a failure deeper down is reported under
        // its top-level entry.
        if (!removeEntry(entry))
            failed << entry.fileName();
    }
    if (!failed.isEmpty())
        throw std::runtime_error(("Could not delete: " + failed.join(QStringLiteral(", "))).toStdString());
}

QString decimalByteSizeText(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("- ") + decimalByteSizeText(-bytes);
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *const units[] = { "KB", "MB", "GB", "TB", "PB" };
    qint64 divisor = 1000;
    int unit = 0;
    // 1,500,000 passes the test once (divisor 1,000,000, "MB") and gives "1.50 MB", while 10,000
    // never does and divides evenly into "10 KB". The loop ends at PB, so larger sizes only get a
    // larger number, and the product stays within qint64.
    while (unit < 4 && bytes >= divisor * 1000) {
        divisor *= 1000;
        ++unit;
    }
    const QString number = bytes % divisor == 0 ? QString::number(bytes / divisor)
                                                : QString::number(double(bytes) / double(divisor), 'f', 2);
    return number + u' ' + QLatin1String(units[unit]);
}

int abortAllMultipartUploads(const S3Client &client, const QString &bucket)
{
    if (bucket.isEmpty())
        throw std::invalid_argument("The profile has no bucket");
    int aborted = 0;
    std::optional<QString> keyMarker;
    std::optional<QString> uploadIdMarker;
    // Upload IDs already aborted. If pages overlap, say u1, u2 and then u2, u3, the second u2 is
    // neither aborted again nor counted, and the result is 3.
    QSet<QString> seen;
    for (;;) {
        const S3MultipartUploadsPage page
            = listMultipartUploads(client, bucket, QString(), keyMarker, uploadIdMarker);
        for (const S3MultipartUploadInfo &upload : page.uploads) {
            if (!upload.key || !upload.uploadId || seen.contains(*upload.uploadId))
                continue;
            seen.insert(*upload.uploadId);
            deleteMultipartUpload(client, bucket, *upload.key, *upload.uploadId);
            ++aborted;
        }
        // A truncated page without new markers would list the same page forever.
        if (!page.isTruncated
            || (page.nextKeyMarker == keyMarker && page.nextUploadIdMarker == uploadIdMarker))
            break;
        keyMarker = page.nextKeyMarker;
        uploadIdMarker = page.nextUploadIdMarker;
    }
    return aborted;
}

QString multipartCleanupNotice(int aborted)
{
    if (aborted == 0)
        return QStringLiteral("No pending multipart uploads");
    return QStringLiteral("Cleaned up ") + QString::number(aborted) + QStringLiteral(" multipart upload(s).");
}

int deleteAllNonLatestVersions(
    const S3Client &client, const QString &bucket, const std::function<void(int count)> &progress)
{
    int count = 0;
    std::optional<QString> keyMarker;
    std::optional<QString> versionIdMarker;
    for (;;) {
        const S3ObjectVersionsPage page
            = client.listObjectVersionsPage(bucket, QString(), keyMarker, versionIdMarker);
        QList<ObjectVersionRef> batch;
        for (const S3ObjectVersion &version : page.versions) {
            // A version without an ID is skipped, as there is nothing to name it by in the delete
            // call.
            if (!version.isLatest && !version.versionId.isEmpty())
                batch.append(ObjectVersionRef { version.key, version.versionId });
        }
        // The count includes the page about to be deleted: pages of 3 and 2 old versions report 3,
        // then 5. A page with nothing to delete reports too, with the count unchanged.
        if (progress)
            progress(count + int(batch.size()));
        // A page may hold only latest versions; the delete call is then skipped but the listing
        // goes on.
        if (!batch.isEmpty())
            client.deleteObjectVersions(bucket, batch);
        count += int(batch.size());
        if (!page.isTruncated
            || (page.nextKeyMarker == keyMarker && page.nextVersionIdMarker == versionIdMarker))
            break;
        keyMarker = page.nextKeyMarker;
        versionIdMarker = page.nextVersionIdMarker;
    }
    return count;
}

QString versionCleanupNotice(int deleted)
{
    if (deleted == 0)
        return QStringLiteral("No versions to delete");
    return QStringLiteral("Deleted ") + QString::number(deleted) + QStringLiteral(" versions.");
}

QFuture<ThumbnailCacheNotice> deleteEntryThumbnailCache(
    const QString &localThumbnail, const std::function<QFuture<void>()> &deleteRemote)
{
    if (!QFileInfo::exists(localThumbnail))
        return QtFuture::makeReadyFuture(
            ThumbnailCacheNotice { QStringLiteral("No thumbnail cache to delete.") });
    // Taking the QFuture itself, not its result, makes this continuation run after a failed remote
    // delete as well.
    return deleteRemote().then(uiContext(), [localThumbnail](QFuture<void> done) {
        QFile::remove(localThumbnail);
        try {
            // The future is already finished here; the call serves to rethrow its exception, which
            // becomes the error notice. The returned future therefore succeeds even when the
            // remote delete failed.
            done.waitForFinished();
            return ThumbnailCacheNotice { QStringLiteral("Thumbnail cache deleted") };
        } catch (const std::exception &error) {
            return ThumbnailCacheNotice {
                QStringLiteral("Thumbnail cache delete failed. ") + QString::fromUtf8(error.what()), true
            };
        }
    });
}

} // namespace halvane
