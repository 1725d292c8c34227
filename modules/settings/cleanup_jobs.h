#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>

namespace halvane {

class S3Client;

// The sum of the lengths of the regular files below the folder, links not followed (a link adds
// nothing, whatever it points to); 0 when the folder does not exist.
qint64 directorySize(const QString &dir);
// Deletes every entry of the folder, each recursively, keeping the folder. A link is removed
// itself; what it points to is never touched. Throws std::runtime_error naming the entries that
// could not be deleted.
void clearDirectoryContents(const QString &dir);

// Decimal byte-size text: "999 B", "10 KB", "1.50 MB"; negative sizes begin with "- ".
QString decimalByteSizeText(qint64 bytes);

// Blocking. Aborts every unfinished multipart upload of the bucket, those with keys in folders
// too, one after another; gives how many. Throws the client's errors.
int abortAllMultipartUploads(const S3Client &client, const QString &bucket);
// "No pending multipart uploads" or "Cleaned up N multipart upload(s).".
QString multipartCleanupNotice(int aborted);

// Blocking. Deletes every version that is not the latest (delete markers stay), a listing page at
// a time; `progress` hears the running count before each page is deleted. Gives how many. A
// page that fails stops the job with the client's error; what was deleted stays deleted.
int deleteAllNonLatestVersions(
    const S3Client &client, const QString &bucket, const std::function<void(int count)> &progress = {});
// "No versions to delete" or "Deleted N versions.".
QString versionCleanupNotice(int deleted);

// What "Invalidate thumbnail" tells the user.
struct ThumbnailCacheNotice
{
    QString text;
    bool error = false;
};
// "Invalidate thumbnail" of the properties dialog: deletes the bucket's copy of the entry's
// thumbnail through `deleteRemote` (the browser's delete of that key, encrypted for the profile),
// then the local file whether or not the remote delete succeeded. Without a local thumbnail only
// "No thumbnail cache to delete." is given and the bucket is not asked.
QFuture<ThumbnailCacheNotice> deleteEntryThumbnailCache(
    const QString &localThumbnail, const std::function<QFuture<void>()> &deleteRemote);

} // namespace halvane
