#include "media/ui/listing_thumbnails.h"

#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "media/media_cache.h"
#include "media/preview_content.h"
#include "media/thumbnail_maker.h"
#include "media/thumbnail_store.h"
#include "profiles/profile_options.h"
#include "shell/filebrowser/listing_thumbnail_services.h"

namespace halvane {

namespace {

// An svg is shown as itself: its "thumbnail" is the whole file.
bool notSvg(const FileEntry &entry)
{
    return lowerExtension(entryDecryptedPath(entry)) != QLatin1String("svg");
}

ThumbnailPicture pictureOf(const CachedMediaFile &file)
{
    return ThumbnailPicture { file.path, file.bytes };
}

} // namespace

void installListingThumbnails()
{
    auto &services = ListingThumbnailServices::app();
    // rclone remotes keep no thumbnail objects: their rows' thumbnails are made from the file,
    // downloaded through the bridge into the cache, and kept in the local cache only.
    services.supportsProfile = [](const StorageProfile &) { return true; };
    services.cacheKey = [](const StorageProfile &profile, const FileEntry &entry) {
        if (isThumbnailKey(entry))
            return entryDecryptedPath(entry);
        return remoteThumbnailKey(entry, isRcloneProfile(profile), notSvg(entry));
    };
    services.cachedPicture
        = [](const StorageProfile &profile, const FileEntry &entry) -> std::optional<ThumbnailPicture> {
        if (const auto cached
            = existingCachedFile(entry, isRcloneProfile(profile), notSvg(entry), profileCacheScope(profile)))
            return pictureOf(*cached);
        return std::nullopt;
    };
    services.fetchStored
        = [](const StorageProfile &profile, const FileEntry &entry) -> std::optional<ThumbnailPicture> {
        if (isRcloneProfile(profile))
            return std::nullopt;
        try {
            return pictureOf(ThumbnailStore(profile).fetchToCache(entry, true));
        } catch (const std::exception &error) {
            if (isMissingObjectFailure(error))
                return std::nullopt;
            throw;
        }
    };
    services.generate = [](const StorageProfile &profile, const FileEntry &entry,
                            const std::optional<QString> &localPath, bool upload) {
        std::optional<CachedMediaFile> input;
        if (localPath)
            input = CachedMediaFile { *localPath, std::nullopt };
        const bool rclone = isRcloneProfile(profile);
        if (rclone && !input) {
            // Video frames are read from an object address, which a remote does not have.
            if (entryTypeOf(entry) == QLatin1String("video"))
                throw ThumbnailError(QStringLiteral("No thumbnail for ") + entry.displayName());
            input = fetchRcloneFileToCache(profile, entry);
            if (!notSvg(entry))
                return pictureOf(*input);
        }
        const auto made = ThumbnailStore(profile).generateAndCacheThumbnail(entry, input, upload && !rclone);
        if (!made)
            throw ThumbnailError(QStringLiteral("No thumbnail for ") + entry.displayName());
        return pictureOf(*made);
    };
}

} // namespace halvane
