#pragma once

#include "browser/listings/s3_folder_listing.h"
#include "core/settings/shared_enums.h"

#include <QList>

namespace halvane {

// One page of the streamed version listing of a prefix.
struct VersionListingPage
{
    QList<S3ObjectVersion> versions;
    QList<S3DeleteMarker> deleteMarkers;
};

// Blocking. Checks the bucket name and prefix, then one ListObjectVersions request of 1000 keys.
S3ObjectVersionsPage listObjectVersionsOnce(const S3Client &client, const QString &bucket, const CancelToken &cancel,
    const std::optional<QString> &keyMarker, const QString &prefix, const std::optional<QString> &versionIdMarker);

// Both listings go on from the cursor's key marker and version-id marker together.
// Blocking. The trash: keys whose latest version is a delete marker, newest first. Pages are read
// until ten entries are found (or to the end with fetchAll). The latest markers seen are added to
// latestMarkers; with fetchAll and an orphan list, the markers of keys without any version go there
// (each key's once).
ListingPageResult loadDeletedEntriesVersioningS3(const S3ListingContext &context, const ListingPageQuery &query,
    const ListingCursor &cursor, const CancelToken &cancel, ObjectVersionMap &latestMarkers, bool fetchAll = false,
    QList<ObjectVersionInfo> *orphanedDeleteMarkers = nullptr);

// Blocking. Recent files: the first versions of the type in key order until pageSize are found,
// sorted newest first.
ListingPageResult loadRecentEntries(const S3ListingContext &context, const ListingPageQuery &query,
    const ListingCursor &cursor, const CancelToken &cancel, VersionType type, int pageSize = 10,
    bool hideThumbnails = false);

// The version records of the browser, from the S3 client's (the ETag without its quotes).
ObjectVersionInfo objectVersionInfoOf(const S3ObjectVersion &version);
ObjectVersionInfo objectVersionInfoOf(const S3DeleteMarker &marker);

// Newest first, then by lower-case name.
void sortNewestFirst(FileEntryList &entries);

} // namespace halvane
