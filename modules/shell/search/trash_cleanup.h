#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QList>
#include <QString>

#include <functional>

namespace halvane {

class StorageOperations;

// The steps of the trash clean-up, each shown as the overlay's text.
enum class TrashCleanupStep { preparing, deletingVersions, deletingMarkers };
QString trashCleanupStepText(TrashCleanupStep step);

// What the clean-up removed: the trashed entries listed, and the versions and delete markers
// (of those entries and orphaned ones) that are gone now.
struct TrashCleanupResult
{
    qsizetype entries = 0;
    qsizetype versions = 0;
    qsizetype markers = 0;
    qsizetype orphanedMarkers = 0;
};

// The toast after a clean-up that ended without a failure: "No files to delete" or
// "Deleted <entries> files".
QString trashCleanupDoneText(const TrashCleanupResult &result);

// True when the entry lies below the trashed folder (its key starts with the folder's key and
// is not the folder's own).
bool isInsideTrashedFolder(const FileEntry &entry, const FileEntry &folder);

struct TrashedVersions
{
    QList<ObjectVersionInfo> versions;
    QList<ObjectVersionInfo> markers;
};
// Every version and delete marker of the trashed entries; a trashed folder adds those of the
// listed entries inside it. Each (key, version id) comes once.
TrashedVersions trashedVersionsAndMarkers(const FileEntryList &trashed, const FileEntryList &listing);

// Blocking: lists the whole trash, deletes the versions and markers of its entries, then the
// delete markers of keys that have no version left. progress is called on the calling thread
// before each step. A failure throws; what was deleted before it stays deleted.
TrashCleanupResult cleanupTrash(const StorageProfile &profile, const StorageOperations &operations,
    const std::function<void(TrashCleanupStep)> &progress = {});

} // namespace halvane
