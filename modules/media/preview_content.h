#pragma once

#include "browser/file_entry.h"
#include "media/media_cache.h"
#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

namespace halvane {

// What the preview page and its viewers need of the storage. Each call runs on a worker and
// reports through its future (a failed future carries the error). The app fills these from the
// transfer manager; previewContentForProfile gives the S3 forms on their own.
struct PreviewContent
{
    // The whole file (or the thumbnail object) in its cache, fetched when missing.
    std::function<QFuture<CachedMediaFile>(const FileEntry &entry, bool isThumbnail)> loadThumbnail;
    // The whole file written to the destination; the future gives the destination.
    std::function<QFuture<QString>(const FileEntry &entry, const QString &destination)> downloadForOpening;
    // The text, decoded as UTF-8 with malformed bytes allowed.
    std::function<QFuture<QString>(const FileEntry &entry)> loadText;
    // One object at the plain remote path, encrypted as every upload, under the batch.
    std::function<QFuture<void>(const QString &remotePath, const QByteArray &bytes, const QString &batchId,
        const QString &type)>
        uploadBytes;
    // The URL a player opens for an audio or video entry: mediaPlaybackUrl of its object URL.
    std::function<QFuture<QString>(const FileEntry &entry)> playbackUrl;
};

// The S3 forms, for the given profile.
PreviewContent previewContentForProfile(const StorageProfile &profile);

// Blocking. The whole file of an rclone profile's entry in the ".file" cache, downloaded through
// the rclone bridge when not there yet (into a temporary name, renamed when complete). rclone
// remotes keep no thumbnail objects: this copy serves pictures, EXIF and players alike.
CachedMediaFile fetchRcloneFileToCache(const StorageProfile &profile, const FileEntry &entry);

// The forms of an rclone profile over fetchRcloneFileToCache: loadThumbnail gives the whole
// file (with its bytes), playbackUrl its local path. The other members are left unset.
PreviewContent previewContentForRcloneProfile(const StorageProfile &profile);

// UTF-8 with malformed sequences replaced rather than refused.
QString decodeLenientUtf8(const QByteArray &bytes);

} // namespace halvane
