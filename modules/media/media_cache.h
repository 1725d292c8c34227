#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvane {

// A local file, its bytes, or both: what thumbnail generation takes and what fetches give back.
struct CachedMediaFile
{
    std::optional<QString> path;
    std::optional<QByteArray> bytes;
};

// The bucket folder of thumbnails; ".file" only labels whole-file copies (no object has it).
inline constexpr char kThumbnailFolder[] = ".thumb";
inline constexpr char kFileCacheLabel[] = ".file";

// "l_" + id + ".jpg".
QString thumbnailFileName(const QString &cacheId);

// The decrypted path of the entry (its key when the listing filled none).
QString entryDecryptedPath(const FileEntry &entry);

// Whether the entry is itself a thumbnail object: its decrypted path lies in ".thumb/".
bool isThumbnailKey(const FileEntry &entry);

// The name of the entry's copy in the thumbnail or file cache.
QString cachedNameForEntry(const FileEntry &entry, bool isRclone, bool isThumbnail);
// 16 hex digits naming the profile's own part of the local caches (its storage: host and bucket,
// or its remote, or its hosted account), so that two servers' objects with the same ETag never
// share a cached file.
QString profileCacheScope(const StorageProfile &profile);
// The cache folder, the profile's scope and that name; throws UnsafeLocalNameError for a name
// that would leave it.
QString cachedFilePath(const FileEntry &entry, bool isRclone, bool isThumbnail, const QString &scope);
// ".thumb/" (or ".file/") + the cached name: the plain bucket key of the entry's thumbnail.
QString remoteThumbnailKey(const FileEntry &entry, bool isRclone, bool isThumbnail);

// The local copy at cachedFilePath when it exists.
std::optional<CachedMediaFile> existingCachedFile(
    const FileEntry &entry, bool isRclone, bool isThumbnail, const QString &scope);

// Which files get a thumbnail: images other than "svg" (and "heic"/"heif", for which the desktop
// has no converter), and "pdf". Videos are not included.
bool canMakeThumbnail(const QString &extension);

// The 1 × 1 PNG that stands in for a video frame that cannot be read in an encrypted profile.
QByteArray thumbnailPlaceholderPng();

} // namespace halvane
