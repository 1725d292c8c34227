#pragma once

#include "browser/file_entry.h"
#include "transfers/download_entry.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

class StorageOperations;

class TransferManager;

// The screens' side of the multi-entry downloads; unset hooks do nothing.
struct EntryDownloadHooks
{
    std::function<void(const QString &)> showToast;
    // With the "Transfers" action that opens the transfers panel.
    std::function<void(const QString &)> showErrorToast;
    // A 4-second notice.
    std::function<void(const QString &)> showNotice;
    std::function<void()> openTransfersPanel;
};

struct FolderDownloadOptions
{
    bool offlinePage = false;
    // The offline copy of an entry (offline pages).
    std::function<QString(const FileEntry &)> offlineCopyPath;
    bool keepRemoteModTime = true;
    int poolSize = 5;
};

// "Download": every file into the folder, at most poolSize at once, each under a unique name so
// nothing there is overwritten; on offline pages the offline copies are copied instead. A folder
// among the entries downloads nothing. The future ends when every file has.
QFuture<void> downloadEntriesToFolder(TransferManager &manager, const FileEntryList &entries, const QString &folder,
    FolderDownloadOptions options, EntryDownloadHooks hooks);

struct ZipDownloadOptions
{
    // The page's folder path: archive names are relative to it.
    QString pageFolderPath;
    // Where the archive goes (the Downloads folder); none is an error.
    std::optional<QString> targetFolder;
    int poolSize = 8;
    // The clock of the archive name.
    std::function<qint64()> nowMs;
};

// What "Download (zip)" packs: each folder replaced by the files below it, on a worker, for S3
// profiles (objects under its key, with the page's share id) and rclone profiles (the remote's
// files below its path, through the bridge) alike. Listing failures fail the future.
QFuture<FileEntryList> expandEntriesForZip(StorageOperations &operations, const StorageProfile &profile,
    const FileEntryList &entries, const std::optional<QString> &shareId = std::nullopt);

// "Download (zip)": the files (folders already expanded) downloaded at most poolSize at once into
// a private temporary folder, then one archive "download_<ms>.zip" written beside its target and
// renamed into the target folder when complete. One failed file fails the archive: the others
// still run to their end and nothing is written. The future gives the archive's path, or none.
QFuture<std::optional<QString>> downloadEntriesAsZip(
    TransferManager &manager, const FileEntryList &entries, ZipDownloadOptions options, EntryDownloadHooks hooks);

} // namespace halvane
