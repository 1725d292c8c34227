#pragma once

#include "browser/file_entry.h"
#include "media/media_cache.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace halvane {

// Whether a failed fetch means "the bucket has no such object": an HTTP 404, or the transfer
// texts that say so. Such a thumbnail is generated instead.
bool isMissingObjectFailure(const std::exception &error);

// The thumbnails and whole-file copies of one S3 profile: uploads to ".thumb" and fetches into
// the caches, with the profile's encryption of contents and names. Every call blocks (network
// and image work): run it on a worker.
class ThumbnailStore
{
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // Throws StorageOperationError when the profile's endpoint does not parse.
    explicit ThumbnailStore(const StorageProfile &profile);

    const StorageProfile &profile() const { return m_profile; }
    bool isRclone() const { return m_isRclone; }

    // Stores the bytes as one object at the plain key, contents and name encrypted as the profile
    // asks, with the current time as its modification time.
    void uploadObject(const QString &plainKey, const QByteArray &bytes, const QByteArray &contentType) const;
    void uploadThumbnail(const QString &plainKey, const QByteArray &bytes) const;
    // Downloads the entry's thumbnail (or the whole file) into its cache path and returns it.
    // Throws S3ResponseError (404 for a missing object) and HttpError.
    CachedMediaFile fetchToCache(const FileEntry &entry, bool isThumbnail, const Progress &progress = {}) const;
    // The cached copy when there is one, else fetchToCache; an "svg" is always the whole file.
    CachedMediaFile loadThumbnail(const FileEntry &entry, bool isThumbnail, const Progress &progress = {}) const;
    // Makes the entry's thumbnail from the input (else from the whole file, or the object URL for
    // videos), uploads it when asked (a failed upload is logged only) and writes it to the cache.
    std::optional<CachedMediaFile> generateAndCacheThumbnail(
        const FileEntry &entry, const std::optional<CachedMediaFile> &input, bool upload) const;
    // The listing's thumbnail: generated from a local copy when given, else fetched; a thumbnail
    // the bucket does not have is generated (and uploaded when asked).
    CachedMediaFile requestThumbnail(
        const FileEntry &entry, const std::optional<QString> &localFilePath, bool upload) const;

    static QFuture<CachedMediaFile> requestThumbnailAsync(const StorageProfile &profile, const FileEntry &entry,
        const std::optional<QString> &localFilePath, bool upload);

    // The properties dialog's "Invalidate thumbnail": without a local cached thumbnail, false and
    // nothing is touched; else the stored thumbnail object is deleted, then the local file.
    // Throws what the delete throws, leaving the local file.
    bool invalidateThumbnail(const FileEntry &entry) const;

    // The listing's full URL of the entry, else a presigned GET of its object.
    QString objectUrl(const FileEntry &entry) const;

private:

    StorageProfile m_profile;
    bool m_isRclone = false;
    QString m_cacheScope;
};

} // namespace halvane
