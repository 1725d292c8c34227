#pragma once

#include "browser/entries/entry_names.h"
#include "browser/file_entry.h"
#include "browser/operations/storage_operations.h"
#include "core/network/http_client.h"
#include "storage/listing_query.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// One folder page of ListObjectsV2 with the delimiter "/".
struct ObjectListingPage
{
    QList<S3ObjectInfo> objects;
    QStringList prefixes;
    std::optional<QString> nextContinuationToken;
    bool isTruncated = false;
    std::optional<QStringList> sharePrefixes;
};

// Entries of one page and the cursor to go on from.
struct ListingPageResult
{
    FileEntryList entries;
    ListingCursor cursor;
    // The trash listing: the latest delete markers seen, for the controller to keep.
    std::optional<ObjectVersionMap> latestDeleteMarkers;
};

// Where the listings of the browser run: the profile, its name cipher and the operations.
struct S3ListingContext
{
    const StorageOperations &operations;
    StorageProfile profile;
    EntryNameDecoder names;
    // The hosted share storage's address; thumbnails of shared listings are named under it.
    QString shareStorageEndpoint;
};

// The address of an object of a share: endpoint + "/bogus/" + key + "?shareId=" + id + "&c=" and
// ten random characters against caches. It carries the share id: never log it.
QString sharedObjectUrl(const QString &shareStorageEndpoint, const QString &key, const QString &shareId);

// The listing prefix of a query map: "" without "folderId", else "folderId" ending in "/".
QString listingPrefix(const ListingPageQuery &query);

// Blocking. Checks the bucket name and prefix, then one request of up to 1000 keys.
ObjectListingPage listFolderPageS3(const S3Client &client, const QString &bucket, const CancelToken &cancel,
    const std::optional<QString> &continuationToken, const QString &prefix,
    const std::optional<QString> &shareId = std::nullopt);

// Blocking. One page of a folder: folders, then files, each in name order; the folder's own
// object, ".blank" placeholders, the trash folder and (when asked) dot names left out.
ListingPageResult loadS3FolderPage(const S3ListingContext &context, const ListingPageQuery &query,
    const ListingCursor &cursor, const CancelToken &cancel, bool hideDotFiles,
    const std::optional<QString> &shareId = std::nullopt);

// Folders and files each in the one name order of listings (lower-case, numbers by value),
// folders first.
void sortFoldersFirstByName(FileEntryList &entries);

} // namespace halvane
