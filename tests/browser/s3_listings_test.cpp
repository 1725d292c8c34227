// Folder, trash and recent listings against real peers: s3rver for folders, Swift's S3 layer for
// versions and delete markers.
#include "browser/listings/s3_folder_listing.h"
#include "browser/listings/s3_version_listings.h"
#include "browser/operations/storage_operations.h"
#include "browser_test_util.h"
#include "support/s3rver_peer.h"
#include "support/swift_peer.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

QStringList namesOf(const FileEntryList &entries)
{
    QStringList names;
    for (const FileEntryPtr &entry : entries)
        names.append(entry->displayName() + (entry->isFolder() ? QStringLiteral("/") : QString()));
    return names;
}

ListingPageQuery folderQuery(const QString &folder)
{
    return listingPageQuery(QStringLiteral("name"), QStringLiteral("asc"), 1,
        folder.isEmpty() ? QVariantMap {} : QVariantMap { { QStringLiteral("folderId"), folder } });
}

} // namespace

TEST(S3FolderListing, LeavesOutPlaceholdersTrashAndDotNamesAsAsked)
{
    auto &peer = test::S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("folder"));
    test::putObjects(peer.access(), bucket,
        { QStringLiteral("photos/"), QStringLiteral("photos/x/.blank"), QStringLiteral("photos/B.txt"),
            QStringLiteral("photos/a10.txt"), QStringLiteral("photos/a9.txt"), QStringLiteral("photos/.hidden.txt"),
            QStringLiteral("photos/.git/config"), QStringLiteral(".aatrash/old.txt"), QStringLiteral(".thumb/t.jpg"),
            QStringLiteral("root.txt") });
    StorageOperations operations;
    const S3ListingContext context { operations, test::peerProfile(peer.access(), bucket), {}, {} };

    struct Case
    {
        QString folder;
        bool hideDots;
        QStringList names;
    };
    const Case cases[] = {
        { QStringLiteral("photos"), true,
            { QStringLiteral(".git/"), QStringLiteral("x/"), QStringLiteral("a9.txt"), QStringLiteral("a10.txt"),
                QStringLiteral("B.txt") } },
        { QStringLiteral("photos/"), false,
            { QStringLiteral(".git/"), QStringLiteral("x/"), QStringLiteral(".hidden.txt"), QStringLiteral("a9.txt"),
                QStringLiteral("a10.txt"), QStringLiteral("B.txt") } },
        { QString(), true, { QStringLiteral("photos/"), QStringLiteral("root.txt") } },
        { QString(), false, { QStringLiteral(".thumb/"), QStringLiteral("photos/"), QStringLiteral("root.txt") } },
    };
    for (const Case &c : cases) {
        const ListingPageResult page
            = loadS3FolderPage(context, folderQuery(c.folder), newListingCursorOnPage1(), {}, c.hideDots);
        EXPECT_EQ(namesOf(page.entries), c.names) << c.folder.toStdString() << c.hideDots;
        EXPECT_EQ(page.cursor.hasNext, false);
    }
    const ListingPageResult photos
        = loadS3FolderPage(context, folderQuery(QStringLiteral("photos")), newListingCursorOnPage1(), {}, true);
    EXPECT_EQ(photos.entries.at(0)->id, QStringLiteral("photos/.git"));
    EXPECT_EQ(photos.entries.at(2)->file_size, 1);
    EXPECT_FALSE(photos.entries.at(2)->etag.value_or(QString()).isEmpty());
}

class SwiftVersionListings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = &test::SwiftS3Peer::shared();
        bucket = new QString(peer->createUniqueBucket(QStringLiteral("versions")));
        const S3Client client = test::clientFor(peer->access());
        client.setBucketVersioning(*bucket, true);
        // gone.txt: two versions, then deleted. back.txt: deleted, then written again. keep.txt: one version.
        client.putObject(*bucket, QStringLiteral("docs/gone.txt"), "v1");
        client.putObject(*bucket, QStringLiteral("docs/gone.txt"), "v22");
        client.deleteObject(*bucket, QStringLiteral("docs/gone.txt"));
        client.putObject(*bucket, QStringLiteral("docs/back.txt"), "b1");
        client.deleteObject(*bucket, QStringLiteral("docs/back.txt"));
        client.putObject(*bucket, QStringLiteral("docs/back.txt"), "b2");
        client.putObject(*bucket, QStringLiteral("docs/keep.txt"), "k");
    }
    static void TearDownTestSuite()
    {
        delete bucket;
        bucket = nullptr;
    }
    S3ListingContext context() const { return { operations, test::peerProfile(peer->access(), *bucket), {}, {} }; }

    static inline test::SwiftS3Peer *peer = nullptr;
    static inline QString *bucket = nullptr;
    StorageOperations operations;
};

TEST_F(SwiftVersionListings, TrashHoldsOnlyKeysWhoseLatestIsADeleteMarker)
{
    ObjectVersionMap latest;
    const ListingPageResult trash = loadDeletedEntriesVersioningS3(
        context(), folderQuery(QStringLiteral("docs")), newListingCursorOnPage1(), {}, latest, true);
    ASSERT_EQ(namesOf(trash.entries), QStringList { QStringLiteral("gone.txt") });
    const FileEntry &gone = *trash.entries.first();
    EXPECT_EQ(gone.file_size, 3); // the newest version
    ASSERT_TRUE(gone.versions && gone.deleteMarkers);
    EXPECT_EQ(gone.versions->size(), 2);
    EXPECT_EQ(gone.deleteMarkerVersionId, gone.deleteMarkers->first().versionId);
    EXPECT_EQ(gone.lastVersionId, gone.versions->first().versionId);
    EXPECT_TRUE(latest.contains(QStringLiteral("docs/gone.txt")));
    EXPECT_FALSE(latest.contains(QStringLiteral("docs/back.txt")));
}

TEST_F(SwiftVersionListings, OrphanMarkersNeedFetchAllAndAreListedOnce)
{
    const S3Client client = test::clientFor(peer->access());
    client.deleteObject(*bucket, QStringLiteral("orphans/never-written.txt"));
    ObjectVersionMap latest;
    QList<ObjectVersionInfo> orphans;
    EXPECT_THROW(loadDeletedEntriesVersioningS3(context(), folderQuery(QStringLiteral("orphans")),
                     newListingCursorOnPage1(), {}, latest, false, &orphans),
        std::invalid_argument);
    const ListingPageResult trash = loadDeletedEntriesVersioningS3(
        context(), folderQuery(QStringLiteral("orphans")), newListingCursorOnPage1(), {}, latest, true, &orphans);
    EXPECT_TRUE(trash.entries.isEmpty());
    ASSERT_EQ(orphans.size(), 1);
    EXPECT_TRUE(orphans.first().isDeleteMarker);
    EXPECT_EQ(orphans.first().key, QStringLiteral("orphans/never-written.txt"));
}

TEST_F(SwiftVersionListings, RecentListsLatestOrOlderVersionsNewestFirst)
{
    const ListingPageResult latest = loadRecentEntries(context(), folderQuery(QStringLiteral("docs")),
        newListingCursorOnPage1(), {}, VersionType::only_latest);
    QStringList latestNames = namesOf(latest.entries);
    latestNames.sort();
    EXPECT_EQ(latestNames, (QStringList { QStringLiteral("back.txt"), QStringLiteral("keep.txt") }));
    EXPECT_TRUE(latest.entries.first()->updated_at >= latest.entries.last()->updated_at);
    for (const FileEntryPtr &entry : latest.entries)
        EXPECT_TRUE(entry->versionId.has_value());

    const ListingPageResult older = loadRecentEntries(context(), folderQuery(QStringLiteral("docs")),
        newListingCursorOnPage1(), {}, VersionType::all_except_latest);
    QStringList olderNames = namesOf(older.entries);
    olderNames.sort();
    EXPECT_EQ(olderNames, (QStringList { QStringLiteral("back.txt"), QStringLiteral("gone.txt"),
                              QStringLiteral("gone.txt") }));
}
