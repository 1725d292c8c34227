#pragma once

#include "browser/entries/entry_names.h"
#include "browser/file_entry.h"
#include "media/preview_content.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace halvane {

// What the preview page and its viewers take from the page around them and from the app: the
// content calls, the kind of listing they were opened from and the shell's toasts and menus.
// Hooks left empty do nothing (or, for the widgets, fall back on a plain one of our own).
struct PreviewViewerContext
{
    PreviewContent content;
    bool hasProfile = true;
    bool isRclone = false;
    // The profile's part of the local caches (profileCacheScope).
    QString cacheScope;
    // Offline pages read the local offline copy only; shared-link pages are read-only.
    bool offlinePage = false;
    bool sharedLinkPage = false;
    std::function<QString(const FileEntry &)> offlineCopyPath;
    // Names of entries made from a key (a page opened by a link); the current profile's when unset.
    std::shared_ptr<const EntryNameDecoder> names;

    std::function<void(QWidget *, const QString &)> showToast;
    std::function<void(QWidget *, const QString &)> showErrorToast;
    // "File saved" with the transfers panel's "View" action.
    std::function<void(QWidget *, const QString &)> showUploadsFinished;
    // The transfer manager's active upload batches.
    std::function<void(const QString &batchId)> addActiveBatch;
    std::function<void(const QString &batchId)> removeActiveBatch;

    // The listing's small thumbnail of an entry (for the not-available card).
    std::function<QWidget *(const FileEntry &, QWidget *parent)> makeThumbnail;
    // The media player of a video or audio entry with its source URL.
    std::function<QWidget *(const FileEntry &, const QString &sourceUrl, QWidget *parent)> makeMediaPlayer;
    // Keeps the streaming proxy running while a page plays through it (empty: it is not started).
    std::function<std::shared_ptr<void>()> holdStreamingProxy;
    // The playlist player for a "/play" list of audio entries; the preview page plays the rest.
    std::function<QWidget *(const FileEntryList &entries)> makeAudioPlaylist;
    // F on a media page.
    std::function<void(QWidget *player)> toggleFullScreen;
    // The app bar's two buttons.
    std::function<void(QWidget *, const FileEntry &)> openExternally;
    std::function<void(QWidget *, const FileEntry &)> showEntryActions;
    std::function<void(QWidget *, const FileEntry &)> showVersionActions;
};

} // namespace halvane
