#pragma once

#include "browser/entries/entry_names.h"
#include "browser/file_entry.h"

#include <QList>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace halvane {

// The desktop has no HEIC converter.
inline constexpr bool kHasHeicConverter = false;
// rclone videos are downloaded whole before they play; bigger ones are refused.
inline constexpr qint64 kRcloneVideoPreviewLimit = 50000000;

// Text, markdown, image, video, audio and PDF entries; "heic"/"heif" only with a converter.
bool isPreviewable(const FileEntry &entry);

// What the preview routes hand the page.
struct PreviewParams
{
    QString key;
    std::optional<QString> versionId;
    bool forceTextPreview = false;
    bool disableEdit = false;
    bool disableLeftRightArrowOverlay = false;
    // "/play": the entries handed to the route.
    std::optional<FileEntryList> playlist;
};

// "/preview/:path(.*)" with its query: each flag is on when its key is present.
PreviewParams previewParamsFromRoute(const QString &path, const QUrlQuery &query);
PreviewParams previewParamsForPlaylist(const FileEntryList &entries);

struct PreviewEntries
{
    FileEntryList entries;
    int index = 0;
};

// The page list: the whole listing with the shown entry's index; one entry at a version (no media
// URL); a fresh entry from the key when the listing is empty. None when the key is not listed.
std::optional<PreviewEntries> findPreviewEntries(
    const FileEntryList &listing, const PreviewParams &params, const EntryNameDecoder *names = nullptr);

struct PreviewPageFlags
{
    bool showPrevious = false;
    bool showNext = false;
    // Image and video pages: the body reaches behind the app bar, which follows the pointer.
    bool mediaPage = false;
    // Off on text and markdown pages, so that the editor gets the keys.
    bool keyboardHandling = true;
};

PreviewPageFlags previewPageFlags(const QString &type, int index, int count, bool disableLeftRightArrowOverlay);

// An rclone video over the limit, or an entry that is not previewable.
bool isRefusedPreview(const FileEntry &entry, bool isRclone);
// Of the refused ones, those that show their type icon rather than the not-available card: rclone
// videos over the limit and images the platform cannot decode (HEIC).
bool showsIconWhenRefused(const FileEntry &entry, bool isRclone);

enum class PreviewViewer
{
    text,
    media,
    image,
    pdf,
    notAvailable,
};

PreviewViewer selectViewerForType(const QString &type, bool forceTextPreview);

// Where a page's content comes from.
enum class PreviewSourceKind
{
    offlineCopy, // "" for the viewers, which open the offline copy themselves
    storedMediaUrl,
    objectUrl, // through mediaPlaybackUrl: the proxy for encrypted audio and video
    downloadToCache, // rclone: the whole file into the ".file" cache first
};

PreviewSourceKind previewSourceKind(const FileEntry &entry, bool offlinePage, bool isRclone);

} // namespace halvane
