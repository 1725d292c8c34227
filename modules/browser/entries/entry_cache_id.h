#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QString>

namespace halvane {

// Whether an ETag may name a local file as it is: letters, digits and "-" only.
bool isCacheSafeEtag(const QString &etag);
// ETags longer than this name local copies by their hash.
inline constexpr qsizetype kMaxPlainCacheIdLength = 128;

// The name of the entry's local copies: its ETag when one is set, cache-safe and the digest is
// not forced (rclone profiles force it: their hashes are no stable ETags), else entryDigestId.
// A longer ETag than kMaxPlainCacheIdLength gives "e" and 32 hex digits of its SHA-256.
QString entryCacheId(const FileEntry &entry, bool forceDigest);
// 32 hex digits: the first 16 bytes of SHA-256 over the key, 0x00, the size, 0x00 and the
// modification time in milliseconds since the epoch (when set). An entry without a size hashes
// the empty text in its place.
QString entryDigestId(const FileEntry &entry);

// The application-support folder's "offline", or the named file in it (a cache id).
QString offlineDir(const std::optional<QString> &name = std::nullopt);
QString offlineCopyPath(const FileEntry &entry, const StorageProfile &profile);
// Of the current profile.
QString offlineCopyPath(const FileEntry &entry);

} // namespace halvane
