/*
 * Decides what a preview page shows, without loading any content. Route data becomes
 * PreviewParams, which findPreviewEntries matches against a playlist or the listing to give the
 * page's entries and start index. The remaining functions take one entry or its type and choose
 * the arrow and keyboard flags, whether the preview is refused, which viewer opens and where the
 * content comes from. They keep no state between calls, and in several of them the order of the
 * tests decides the result.
 */
#include "media/preview_routing.h"

#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "media/media_cache.h"

#include <QDateTime>

namespace halvane {

bool isPreviewable(const FileEntry &entry)
{
    // The extension is tested before the type, because a HEIC file may well be typed as an image
    // and would otherwise pass the list below.
    const QString extension = lowerExtension(entryDecryptedPath(entry));
    if ((extension == u"heic" || extension == u"heif") && !kHasHeicConverter)
        return false;
    static const QStringList previewable { QStringLiteral("text"), QStringLiteral("markdown"), QStringLiteral("image"),
        QStringLiteral("video"), QStringLiteral("audio"), QStringLiteral("pdf") };
    return previewable.contains(entryTypeOf(entry));
}

PreviewParams previewParamsFromRoute(const QString &path, const QUrlQuery &query)
{
    PreviewParams params;
    params.key = path;
    if (query.hasQueryItem(QStringLiteral("versionId")))
        params.versionId = query.queryItemValue(QStringLiteral("versionId"), QUrl::FullyDecoded);
    // Only the key's presence counts, so "disableEdit=false" also turns the flag on.
    params.forceTextPreview = query.hasQueryItem(QStringLiteral("forceTextPreview"));
    params.disableEdit = query.hasQueryItem(QStringLiteral("disableEdit"));
    params.disableLeftRightArrowOverlay = query.hasQueryItem(QStringLiteral("disableLeftRightArrowOverlay"));
    return params;
}

PreviewParams previewParamsForPlaylist(const FileEntryList &entries)
{
    PreviewParams params;
    if (!entries.isEmpty())
        params.key = entries.first()->id;
    // Set even when the list is empty, so findPreviewEntries does not fall back to the page's
    // listing.
    params.playlist = entries;
    return params;
}

std::optional<PreviewEntries> findPreviewEntries(
    const FileEntryList &listing, const PreviewParams &params, const EntryNameDecoder *names)
{
    const FileEntryList &source = params.playlist ? *params.playlist : listing;
    if (source.isEmpty()) {
        // Opened by a link: a fresh etag gives a fresh cache id.
        FileEntry entry;
        entry.id = params.key;
        entry.etag = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
        resolveEntryNameAndType(entry, names);
        return PreviewEntries { { makeFileEntry(entry) }, 0 };
    }
    // The first entry with the key wins if the key occurs twice.
    for (int i = 0; i < source.size(); ++i) {
        if (source[i]->id != params.key)
            continue;
        if (params.versionId) {
            FileEntry atVersion = *source[i];
            atVersion.versionId = params.versionId;
            // The stored URL came with the listed entry, not with the requested version; if kept,
            // previewSourceKind would pick it over the object URL.
            atVersion.mediaUrl.reset();
            return PreviewEntries { { makeFileEntry(atVersion) }, 0 };
        }
        // Each entry is copied into a new object, so the page's list does not share entries with
        // the listing.
        FileEntryList copy;
        for (const FileEntryPtr &entry : source)
            copy.append(makeFileEntry(*entry));
        return PreviewEntries { copy, i };
    }
    return std::nullopt;
}

// With three entries, index 0 has only a next arrow, index 1 both and index 2 only a previous one;
// a single entry has neither. The overlay switch matters only on image and video pages.
PreviewPageFlags previewPageFlags(const QString &type, int index, int count, bool disableLeftRightArrowOverlay)
{
    PreviewPageFlags flags;
    flags.showPrevious = index >= 1;
    flags.showNext = index + 1 < count;
    flags.mediaPage = type == u"image" || type == u"video";
    if (flags.mediaPage && disableLeftRightArrowOverlay)
        flags.showPrevious = flags.showNext = false;
    flags.keyboardHandling = type != u"text" && type != u"markdown";
    return flags;
}

bool isRefusedPreview(const FileEntry &entry, bool isRclone)
{
    // An unknown size counts as 0 and passes; a video of exactly the limit is still allowed.
    if (isRclone && entryTypeOf(entry) == u"video" && entry.file_size.value_or(0) > kRcloneVideoPreviewLimit)
        return true;
    return !isPreviewable(entry);
}

bool showsIconWhenRefused(const FileEntry &entry, bool isRclone)
{
    // Folders are refused by their type and show their icon too.
    return isRefusedPreview(entry, isRclone) && (entry.isFolder() || entryTypeOf(entry) == u"image" || entryTypeOf(entry) == u"video");
}

PreviewViewer selectViewerForType(const QString &type, bool forceTextPreview)
{
    // Tested first, so it overrides the type: even a video opens as text.
    if (forceTextPreview)
        return PreviewViewer::text;
    if (type == u"video" || type == u"audio")
        return PreviewViewer::media;
    if (type == u"image")
        return PreviewViewer::image;
    if (type == u"pdf")
        return PreviewViewer::pdf;
    if (type == u"text" || type == u"markdown")
        return PreviewViewer::text;
    return PreviewViewer::notAvailable;
}

// The order sets the priority: an offline page uses its copy even if the entry has a media URL,
// and a stored URL spares an rclone entry the download.
PreviewSourceKind previewSourceKind(const FileEntry &entry, bool offlinePage, bool isRclone)
{
    if (offlinePage)
        return PreviewSourceKind::offlineCopy;
    if (entry.mediaUrl && !entry.mediaUrl->isEmpty())
        return PreviewSourceKind::storedMediaUrl;
    return isRclone ? PreviewSourceKind::downloadToCache : PreviewSourceKind::objectUrl;
}

} // namespace halvane
