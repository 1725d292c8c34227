/*
 * Reads pages of an S3 bucket's version listing and turns them into browser entries, once for
 * deleted keys and once for recent files. Both loaders request page after page through the same
 * checked call, carry the key marker and version-id marker forward as a pair, and stop at the end
 * of the listing or once enough entries are found. They then sort the result by time and hand back
 * a cursor taken from the last page read. The trash loader also relies on a map of latest delete
 * markers owned by its caller, which has to be passed again with the next cursor.
 */
#include "browser/listings/s3_version_listings.h"

#include "browser/entries/entry_paths.h"
#include "core/logging/logger.h"
#include "s3/replies/s3_errors.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace halvane {

// A delete marker has no content, so size and etag keep their defaults here; isDeleteMarker tells
// the two kinds of record apart once they share a list.
ObjectVersionInfo objectVersionInfoOf(const S3DeleteMarker &marker)
{
    ObjectVersionInfo info;
    info.isLatest = marker.isLatest;
    info.key = marker.key;
    info.lastModified = marker.lastModified;
    info.isDeleteMarker = true;
    info.versionId = marker.versionId;
    return info;
}

ObjectVersionInfo objectVersionInfoOf(const S3ObjectVersion &version)
{
    ObjectVersionInfo info;
    info.isLatest = version.isLatest;
    info.key = version.key;
    info.lastModified = version.lastModified;
    info.versionId = version.versionId;
    info.size = version.size;
    info.etag = stripAllQuotes(version.etag);
    return info;
}

namespace {

QString markerText(const std::optional<QString> &marker)
{
    return marker.value_or(QStringLiteral("null"));
}

// Whether there is more comes from isTruncated, not from the presence of a marker. The version-id
// marker must stay with the key marker, since it only has meaning inside that key.
ListingCursor cursorAfter(const S3ObjectVersionsPage &page)
{
    ListingCursor cursor;
    cursor.continuationToken = page.nextKeyMarker;
    cursor.hasNext = page.isTruncated;
    cursor.nextVersionIdMarker = page.nextVersionIdMarker;
    return cursor;
}

} // namespace

void sortNewestFirst(FileEntryList &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const FileEntryPtr &a, const FileEntryPtr &b) {
        // A missing date becomes an invalid QDateTime, which Qt orders before every valid one, so
        // undated entries end up last.
        const QDateTime timeA = a->updated_at.value_or(QDateTime());
        const QDateTime timeB = b->updated_at.value_or(QDateTime());
        if (timeA != timeB)
            return timeA > timeB;
        return a->displayName().toLower() < b->displayName().toLower();
    });
}

S3ObjectVersionsPage listObjectVersionsOnce(const S3Client &client, const QString &bucket, const CancelToken &cancel,
    const std::optional<QString> &keyMarker, const QString &prefix, const std::optional<QString> &versionIdMarker)
{
    checkBucketName(bucket);
    checkPrefixLength(prefix);
    return client.listObjectVersionsPage(bucket, prefix, keyMarker, versionIdMarker, cancel);
}

ListingPageResult loadDeletedEntriesVersioningS3(const S3ListingContext &context, const ListingPageQuery &query,
    const ListingCursor &cursor, const CancelToken &cancel, ObjectVersionMap &latestMarkers, bool fetchAll,
    QList<ObjectVersionInfo> *orphanedDeleteMarkers)
{
    // An orphan list without fetchAll is refused before a client is made or a request sent.
    if (orphanedDeleteMarkers && !fetchAll)
        throw std::invalid_argument("orphanedDeleteMarkers must be used with fetchAll=true");
    const S3Client client = context.operations.clientFor(context.profile);
    const QString bucket = context.profile.bucketName;
    const QString prefix = listingPrefix(query);

    // These maps live for this call and span all its pages: allMarkers also keeps older delete
    // markers, while found holds one entry per key however many versions turn up.
    ObjectVersionMap allMarkers;
    ObjectVersionMap versions;
    QHash<QString, FileEntryPtr> found;
    QSet<QString> orphansTaken;
    std::optional<QString> keyMarker = cursor.continuationToken;
    // A page may end inside one key's versions: the key marker alone would skip the rest of them.
    std::optional<QString> versionIdMarker = keyMarker ? cursor.nextVersionIdMarker : std::nullopt;
    // The latest marker is a key's newest item: when the last page ended after one of the key's
    // versions, its entry was made there and the versions left here make no second one.
    std::optional<QString> listedBefore;
    if (keyMarker && versionIdMarker) {
        // Example: the cursor stands at key "a.txt", version "v7", and the known latest marker of
        // "a.txt" is "m9". "v7" is not a marker, so the last page already reached a version and
        // "a.txt" was listed. Had the cursor stood at "m9", the versions would still be to come
        // and the key stays eligible.
        const QList<ObjectVersionInfo> keyMarkers = latestMarkers.value(*keyMarker);
        if (!keyMarkers.isEmpty()
            && std::none_of(keyMarkers.cbegin(), keyMarkers.cend(),
                [&](const ObjectVersionInfo &m) { return m.versionId == versionIdMarker; }))
            listedBefore = keyMarker;
    }
    S3ObjectVersionsPage page;
    while (true) {
        page = listObjectVersionsOnce(client, bucket, cancel, keyMarker, prefix, versionIdMarker);
        // Delete markers go before versions, because the loop below keeps a version only when its
        // key is already in latestMarkers.
        for (const S3DeleteMarker &marker : page.deleteMarkers) {
            // The listed folder's own key is not an item of its trash. Skipping it here also keeps
            // it out of latestMarkers.
            if (marker.key == prefix)
                continue;
            const ObjectVersionInfo info = objectVersionInfoOf(marker);
            allMarkers[marker.key].append(info);
            if (marker.isLatest)
                latestMarkers[marker.key].append(info);
        }
        for (const S3ObjectVersion &version : page.versions) {
            // Versions of live objects are dropped here, including those of a key that was deleted
            // once and written again, as its delete marker is no longer the latest.
            if (latestMarkers.contains(version.key))
                versions[version.key].append(objectVersionInfoOf(version));
        }
        if (fetchAll && orphanedDeleteMarkers) {
            for (auto it = latestMarkers.cbegin(); it != latestMarkers.cend(); ++it) {
                if (!versions.contains(it.key()) && !orphansTaken.contains(it.key())) {
                    orphanedDeleteMarkers->append(allMarkers.value(it.key()));
                    orphansTaken.insert(it.key());
                }
            }
        }
        for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
            const QString &key = it.key();
            if (found.contains(key) || key == listedBefore)
                continue;
            // S3 lists the versions of a key newest first, so the first one is the content the key
            // had before deletion. The list cannot be empty: a key enters versions only through an
            // append.
            const ObjectVersionInfo &newest = it->first();
            const ObjectVersionInfo marker = latestMarkers.value(key).first();
            auto entry = makeFileEntry();
            entry->id = key;
            entry->filePath = context.names.decrypt(key);
            entry->name = posixBasename(*entry->filePath);
            entry->file_size = newest.size;
            entry->etag = newest.etag;
            // Both dates are the time of deletion, not of the last write, so sorting by updated_at
            // puts the most recently deleted first.
            entry->created_at = marker.lastModified;
            entry->updated_at = marker.lastModified;
            entry->type = key.endsWith(QLatin1Char('/')) ? QStringLiteral("folder") : QStringLiteral("file");
            // The two ids belong together: the newest version with content, and the marker that
            // now hides it.
            entry->lastVersionId = newest.versionId;
            entry->deleteMarkerVersionId = marker.versionId;
            if (fetchAll) {
                entry->versions = *it;
                entry->deleteMarkers = allMarkers.value(key);
            }
            found.insert(key, entry);
        }
        Logger::get(QStringLiteral("instance"))
            .fine(QStringLiteral("Loaded page (loadDeletedEntriesVersioningS3). nextKeyMarker: %1, "
                                 "nextVersionIdMarker: %2, entries: %3 versions: %4, delete markers: %5")
                      .arg(markerText(keyMarker), markerText(versionIdMarker))
                      .arg(found.size())
                      .arg(page.versions.size())
                      .arg(page.deleteMarkers.size()));
        // The limit is tested only after a whole page. With 4 entries after the first page the
        // loop goes on; with 37 after the second it stops and returns all 37, so the cursor skips
        // none of them.
        if (!page.isTruncated || (found.size() >= 10 && !fetchAll))
            break;
        keyMarker = page.nextKeyMarker;
        versionIdMarker = page.nextVersionIdMarker;
    }

    // QHash has no fixed order, so the entries need the sort below. The markers leave through
    // latestMarkers, and the result's own field stays empty.
    ListingPageResult result { FileEntryList(found.cbegin(), found.cend()), cursorAfter(page), {} };
    sortNewestFirst(result.entries);
    return result;
}

ListingPageResult loadRecentEntries(const S3ListingContext &context, const ListingPageQuery &query,
    const ListingCursor &cursor, const CancelToken &cancel, VersionType type, int pageSize, bool hideThumbnails)
{
    const S3Client client = context.operations.clientFor(context.profile);
    const QString prefix = listingPrefix(query);
    FileEntryList entries;
    std::optional<QString> keyMarker = cursor.continuationToken;
    // A page may end inside one key's versions: the key marker alone would skip the rest of them.
    std::optional<QString> versionIdMarker = keyMarker ? cursor.nextVersionIdMarker : std::nullopt;
    S3ObjectVersionsPage page;
    while (true) {
        page = listObjectVersionsOnce(client, context.profile.bucketName, cancel, keyMarker, prefix, versionIdMarker);
        for (const S3ObjectVersion &version : page.versions) {
            // Keys ending in "/" stand for folders and are no recent files.
            if (version.key.endsWith(QLatin1Char('/')))
                continue;
            if ((type == VersionType::only_latest && !version.isLatest)
                || (type == VersionType::all_except_latest && version.isLatest))
                continue;
            // The test for thumbnails needs the decrypted path, as the stored key may be
            // encrypted. It looks at the start of the whole path, so ".thumb/x" is hidden but
            // "photos/.thumb/x" is not.
            const QString path = context.names.decrypt(version.key);
            if (hideThumbnails && path.startsWith(QStringLiteral(".thumb")))
                continue;
            auto entry = makeFileEntry();
            entry->id = version.key;
            entry->name = posixBasename(path);
            entry->filePath = path;
            entry->file_size = version.size;
            entry->created_at = version.lastModified;
            entry->updated_at = version.lastModified;
            entry->type = QStringLiteral("file");
            entry->etag = stripAllQuotes(version.etag);
            // Each version makes its own entry, so one key can appear several times with equal
            // ids; versionId distinguishes them.
            entry->versionId = version.versionId;
            entries.append(std::move(entry));
        }
        Logger::get(QStringLiteral("instance"))
            .fine(QStringLiteral("Loaded page (loadRecentEntries). nextKeyMarker: %1, nextVersionIdMarker: %2, "
                                 "entries: %3 versions: %4, delete markers: %5, version_type: %6")
                      .arg(markerText(keyMarker), markerText(versionIdMarker))
                      .arg(entries.size())
                      .arg(page.versions.size())
                      .arg(page.deleteMarkers.size())
                      .arg(enumToName(type)));
        // At least one page is read even for a pageSize of zero, and a page is never cut, so more
        // than pageSize entries may come back.
        if (!page.isTruncated || entries.size() >= pageSize)
            break;
        keyMarker = page.nextKeyMarker;
        versionIdMarker = page.nextVersionIdMarker;
    }
    // The sort ranks only what was read. S3 lists by key, so a newer file may still follow on a
    // later page.
    sortNewestFirst(entries);
    return { std::move(entries), cursorAfter(page), {} };
}

} // namespace halvane
