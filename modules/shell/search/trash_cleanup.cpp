/*
 * Empties the versioned trash in one blocking pass and supplies the texts shown around it.
 * cleanupTrash lists the deleted entries, has trashedVersionsAndMarkers flatten them into two
 * lists without repeats, and deletes those before the orphaned markers that the same listing call
 * collected. Progress goes out through a callback on the calling thread, and the counts come back
 * for the closing toast.
 */
#include "shell/search/trash_cleanup.h"

#include "browser/entries/entry_names.h"
#include "browser/listings/s3_folder_listing.h"
#include "browser/listings/s3_version_listings.h"
#include "browser/operations/storage_operations.h"
#include "core/network/http_client.h"
#include "storage/listing_query.h"

#include <QSet>

namespace halvane {

namespace {

void appendOnce(QList<ObjectVersionInfo> &into, QSet<QString> &seen, const QList<ObjectVersionInfo> &items)
{
    for (const ObjectVersionInfo &item : items) {
        // The newline keeps the two parts apart: without it, key "a1" with version "2" and key "a"
        // with version "12" would both give "a12", and the second would be dropped.
        const QString id = item.key + QLatin1Char('\n') + item.versionId;
        if (seen.contains(id))
            continue;
        seen.insert(id);
        into.append(item);
    }
}

} // namespace

QString trashCleanupStepText(TrashCleanupStep step)
{
    switch (step) {
    case TrashCleanupStep::preparing:
        return QStringLiteral("Preparing...");
    case TrashCleanupStep::deletingVersions:
        return QStringLiteral("Deleting versions...");
    case TrashCleanupStep::deletingMarkers:
        return QStringLiteral("Deleting delete markers...");
    }
    return {};
}

QString trashCleanupDoneText(const TrashCleanupResult &result)
{
    // The entry count alone decides the text: 3 entries holding 10 versions give "Deleted 3
    // files", and orphaned markers without entries still give "No files to delete".
    if (result.entries == 0)
        return QStringLiteral("No files to delete");
    return QStringLiteral("Deleted %1 files").arg(result.entries);
}

bool isInsideTrashedFolder(const FileEntry &entry, const FileEntry &folder)
{
    // A plain prefix test, so it relies on the folder id ending in its separator: "docs/" takes in
    // "docs/a.txt" but not "docs2/a.txt".
    return entry.id.startsWith(folder.id) && entry.id != folder.id;
}

TrashedVersions trashedVersionsAndMarkers(const FileEntryList &trashed, const FileEntryList &listing)
{
    TrashedVersions found;
    QSet<QString> seenVersions;
    QSet<QString> seenMarkers;
    const auto take = [&](const FileEntry &entry) {
        appendOnce(found.versions, seenVersions, entry.versions.value_or(QList<ObjectVersionInfo>()));
        appendOnce(found.markers, seenMarkers, entry.deleteMarkers.value_or(QList<ObjectVersionInfo>()));
    };
    for (const FileEntryPtr &entry : trashed) {
        take(*entry);
        if (!entry->isFolder())
            continue;
        // With the same list passed for both arguments, "docs/a.txt" is taken once for itself and
        // once through "docs/"; the seen sets drop the second round.
        for (const FileEntryPtr &inside : listing)
            if (isInsideTrashedFolder(*inside, *entry))
                take(*inside);
    }
    return found;
}

TrashCleanupResult cleanupTrash(const StorageProfile &profile, const StorageOperations &operations,
    const std::function<void(TrashCleanupStep)> &progress)
{
    const auto step = [&](TrashCleanupStep next) {
        // An empty std::function throws when called, and the header's default is an empty one.
        if (progress)
            progress(next);
    };
    step(TrashCleanupStep::preparing);
    const S3ListingContext context { operations, profile, EntryNameDecoder(profile), {} };
    ObjectVersionMap latestMarkers;
    QList<ObjectVersionInfo> orphans;
    const ListingPageResult listed = loadDeletedEntriesVersioningS3(context,
        listingPageQuery(QStringLiteral("name"), QStringLiteral("asc"), 1), newListingCursorOnPage1(), CancelToken(),
        latestMarkers, true, &orphans);

    TrashCleanupResult result;
    result.entries = listed.entries.size();
    step(TrashCleanupStep::deletingVersions);
    const TrashedVersions trashed = trashedVersionsAndMarkers(listed.entries, listed.entries);
    // Versions first: a marker removed before its versions would bring the file back.
    operations.deleteVersions(profile, trashed.versions);
    result.versions = trashed.versions.size();
    operations.deleteVersions(profile, trashed.markers);
    result.markers = trashed.markers.size();

    // The entries' own markers are already gone under the previous step; this text covers the
    // orphans.
    step(TrashCleanupStep::deletingMarkers);
    operations.deleteVersions(profile, orphans);
    result.orphanedMarkers = orphans.size();
    return result;
}

} // namespace halvane
