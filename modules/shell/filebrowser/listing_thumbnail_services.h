#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// A thumbnail as the media feature hands it over: a local file, its bytes, or both.
struct ThumbnailPicture
{
    std::optional<QString> path;
    std::optional<QByteArray> bytes;
};

// What the listings' thumbnails take from the media feature, which sets them once at start-up.
// Every call but cacheKey blocks (files, network, image work): the loader runs them on workers.
// Left empty, rows keep their type icons.
struct ListingThumbnailServices
{
    // Profiles whose rows get thumbnails at all (all when unset).
    std::function<bool(const StorageProfile &)> supportsProfile;
    // The key a row's load belongs to: the entry's path under ".thumb", else its remote
    // thumbnail key.
    std::function<QString(const StorageProfile &, const FileEntry &)> cacheKey;
    // The local copy in the thumbnail cache (for svg entries the whole file), when there is one.
    std::function<std::optional<ThumbnailPicture>(const StorageProfile &, const FileEntry &)> cachedPicture;
    // The thumbnail stored in the bucket, fetched into the cache; none when the bucket has none.
    // Other failures throw.
    std::function<std::optional<ThumbnailPicture>(const StorageProfile &, const FileEntry &)> fetchStored;
    // Makes the thumbnail (from the local file when given, else from the object), caches it and,
    // when asked, stores it in the bucket. Throws when it cannot be made.
    std::function<ThumbnailPicture(
        const StorageProfile &, const FileEntry &, const std::optional<QString> &localPath, bool upload)>
        generate;

    bool available() const { return cacheKey && cachedPicture && fetchStored && generate; }
    static ListingThumbnailServices &app();
};

} // namespace halvane
