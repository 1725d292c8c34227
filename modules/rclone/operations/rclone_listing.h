#pragma once

#include "rclone/operations/rclone_list_entry.h"
#include "rclone/daemon/rclone_rpc_result.h"

#include <QFuture>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

// "operations/list" of one folder of `fs`, with the listing's time-outs. Reply errors are raised.
RcloneRpcResult rcloneOperationsList(RcloneBridge &bridge, const QString &fs, const QString &remote,
    bool dirsOnly, std::optional<bool> filesOnly, const std::optional<QString> &includeRule, bool recurse);

// "operations/stat" of one file. Reply errors are raised.
RcloneRpcResult rcloneOperationsStat(RcloneBridge &bridge, const QString &fs, const QString &remote);

// One listing item ("Path", "Name", "IsDir", "Size", "ModTime") as an entry. Throws RcloneError
// for an item of the wrong shape.
RcloneListEntry rcloneListEntryFromItem(const QJsonObject &item);

// Splits a listing reply into folders and files, in the reply's order, leaving out dot names
// (".git", "a/.cache/b") when asked.
RcloneDirectoryListing rcloneListingFromReply(const QJsonObject &reply, bool hideDotNames);

// Blocking: lists one folder of a remote on this thread.
RcloneDirectoryListing readRcloneDirectory(RcloneBridge &bridge, bool hideDotNames, const QString &remoteName,
    const QString &directory = {}, bool recurse = false);

// Folders first, then files, each group in natural order of the names.
QList<RcloneListEntry> sortRcloneListing(const RcloneDirectoryListing &listing);

// On an rclone worker: the listing of one folder, and the same sorted into one list.
QFuture<RcloneDirectoryListing> listRcloneDirectory(
    bool hideDotNames, const QString &remoteName, const QString &directory = {}, bool recurse = false);
QFuture<QList<RcloneListEntry>> listRcloneFolderSorted(
    const QString &directory, bool hideDotNames, const QString &remoteName);

// Blocking: the entry of one file, or nothing when there is no file at that path.
std::optional<RcloneListEntry> rcloneStatEntry(
    RcloneBridge &bridge, const QString &remoteName, const QString &path);
// On an rclone worker.
QFuture<std::optional<RcloneListEntry>> rcloneStatFile(const QString &remoteName, const QString &path);

} // namespace halvane
