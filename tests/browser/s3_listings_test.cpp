// Folder, trash and recent listings against real peers: s3rver for folders, Swift's S3 layer for
// versions and delete markers.
#include "browser/listings/s3_folder_listing.h"
#include "browser/listings/s3_version_listings.h"
#include "browser/operations/storage_operations.h"
#include "browser_test_util.h"
#include "support/s3rver_peer.h"
#include "support/serving_thread.h"
#include "support/swift_peer.h"

#include <QMap>

#include <mutex>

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

// The root is asked for by leaving folderId out, not by an empty value.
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
    // photos/ is a placeholder object for the folder itself and must not appear inside it. x
    // exists only through its .blank file, and still has to be listed as a folder.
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
    // The switch does not treat dot names alike: in photos it removes .hidden.txt but keeps the
    // .git folder, while in the root it removes the .thumb folder. .aatrash stays out with either
    // value. The second case also shows that a trailing slash on the folder makes no difference.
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
    // S3 names a common prefix with its slash, as photos/.git/; the entry's id is kept without it.
    EXPECT_EQ(photos.entries.at(0)->id, QStringLiteral("photos/.git"));
    // Two folders come first, so index 2 is a9.txt, stored with one byte.
    EXPECT_EQ(photos.entries.at(2)->file_size, 1);
    EXPECT_FALSE(photos.entries.at(2)->etag.value_or(QString()).isEmpty());
}

// The tests share one bucket whose history is written once for the suite. Tests read below docs/,
// so anything a test adds has to go under another prefix, as the orphan test does, or the other
// results would depend on the order of the tests.
class SwiftVersionListings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        peer = &test::SwiftS3Peer::shared();
        // The suite owns this string and frees it in TearDownTestSuite; the peer is shared and is
        // not deleted there.
        bucket = new QString(peer->createUniqueBucket(QStringLiteral("versions")));
        const S3Client client = test::clientFor(peer->access());
        // Versioning has to be on before the first write. Without it the second put would replace
        // the first and a delete would leave no marker.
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
    // back.txt has a delete marker too, but also a version written after it, so it is not in the
    // trash.
    ASSERT_EQ(namesOf(trash.entries), QStringList { QStringLiteral("gone.txt") });
    const FileEntry &gone = *trash.entries.first();
    // v22 is 3 bytes and v1 is 2, so the size tells which version was taken.
    EXPECT_EQ(gone.file_size, 3); // the newest version
    // Both optionals are dereferenced below, so the test has to stop here when one is unset.
    ASSERT_TRUE(gone.versions && gone.deleteMarkers);
    EXPECT_EQ(gone.versions->size(), 2);
    EXPECT_EQ(gone.deleteMarkerVersionId, gone.deleteMarkers->first().versionId);
    EXPECT_EQ(gone.lastVersionId, gone.versions->first().versionId);
    // The map collects keys whose latest state is a delete marker; back.txt has a newer version
    // and stays out.
    EXPECT_TRUE(latest.contains(QStringLiteral("docs/gone.txt")));
    EXPECT_FALSE(latest.contains(QStringLiteral("docs/back.txt")));
}

TEST_F(SwiftVersionListings, OrphanMarkersNeedFetchAllAndAreListedOnce)
{
    const S3Client client = test::clientFor(peer->access());
    // In a versioned bucket, deleting a key that was never written still adds a delete marker,
    // here one with no version behind it.
    client.deleteObject(*bucket, QStringLiteral("orphans/never-written.txt"));
    ObjectVersionMap latest;
    QList<ObjectVersionInfo> orphans;
    // One page cannot settle what is an orphan: the versions of a marker at its end may follow on
    // the next page. Asking for orphans without reading all pages is therefore refused with an
    // exception.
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
    // Names are sorted for the comparison, and the order is checked by time below, where equal
    // times are accepted. gone.txt is absent because its latest is a delete marker.
    QStringList latestNames = namesOf(latest.entries);
    latestNames.sort();
    EXPECT_EQ(latestNames, (QStringList { QStringLiteral("back.txt"), QStringLiteral("keep.txt") }));
    EXPECT_TRUE(latest.entries.first()->updated_at >= latest.entries.last()->updated_at);
    for (const FileEntryPtr &entry : latest.entries)
        EXPECT_TRUE(entry->versionId.has_value());

    // A delete marker counts as the latest, so both versions of gone.txt are older ones and its
    // name comes twice. back.txt adds b1, and keep.txt has no older version.
    const ListingPageResult older = loadRecentEntries(context(), folderQuery(QStringLiteral("docs")),
        newListingCursorOnPage1(), {}, VersionType::all_except_latest);
    QStringList olderNames = namesOf(older.entries);
    olderNames.sort();
    EXPECT_EQ(olderNames, (QStringList { QStringLiteral("back.txt"), QStringLiteral("gone.txt"),
                              QStringLiteral("gone.txt") }));
}

namespace {

// Swift 2.30 cannot show a page that ends inside one key's versions (its NextVersionIdMarker is
// always "null", and a page holds 1000 keys): this serves ListObjectVersions pages as XML, chosen
// by the request's key marker and version-id marker, as S3 pages them. A key marker without a
// version-id marker lists the keys after it.
class VersionPagesFixture
{
public:
    struct Item
    {
        QString key;
        QString versionId;
        bool latest = false;
        bool deleteMarker = false;
        int minute = 0; // last-modified 2026-01-01T00:MM:00Z
    };
    // A next key marker is what makes the page truncated; the version-id marker alone does not.
    struct Page
    {
        QList<Item> items;
        std::optional<QString> nextKeyMarker;
        std::optional<QString> nextVersionIdMarker;
    };

    // pages: by "<key-marker>|<version-id-marker>" ("|" for the first page).
    explicit VersionPagesFixture(QMap<QString, Page> pages)
        : m_pages(std::move(pages))
    {
        // The handler runs on the server's side while the test may call asked(), hence the lock.
        // It captures this, so the fixture must stay in place, and its path is the bucket name
        // that profile() uses.
        m_server.Get("/pages", [this](const httplib::Request &request, httplib::Response &response) {
            const QString marker = QString::fromStdString(request.get_param_value("key-marker"))
                + QLatin1Char('|') + QString::fromStdString(request.get_param_value("version-id-marker"));
            std::lock_guard lock(m_mutex);
            // The marker is noted before the lookup, so a request for an unknown page is in
            // asked() too.
            m_asked.append(marker);
            // An unknown marker fails the request; an empty page would pass for the end of the
            // listing.
            if (!m_pages.contains(marker)) {
                response.status = 500;
                return;
            }
            response.set_content(xmlOf(m_pages.value(marker)).toStdString(), "application/xml");
        });
        m_port = m_serving.start(m_server);
    }

    StorageProfile profile() const
    {
        return test::peerProfile({ QStringLiteral("http://127.0.0.1:%1").arg(m_port), QStringLiteral("key"),
                                     QStringLiteral("secret") },
            QStringLiteral("pages"));
    }
    QStringList asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    static QString xmlOf(const Page &page)
    {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListVersionsResult>"
                                     "<Name>pages</Name><Prefix></Prefix><MaxKeys>1000</MaxKeys>");
        xml += QStringLiteral("<IsTruncated>%1</IsTruncated>").arg(page.nextKeyMarker ? u"true" : u"false");
        if (page.nextKeyMarker)
            xml += QStringLiteral("<NextKeyMarker>%1</NextKeyMarker>").arg(*page.nextKeyMarker);
        if (page.nextVersionIdMarker)
            xml += QStringLiteral("<NextVersionIdMarker>%1</NextVersionIdMarker>")
                       .arg(*page.nextVersionIdMarker);
        for (const Item &item : page.items) {
            // The arg call with three strings fills %1 to %3 and the next one %4, with the minute
            // padded to two digits: 5 becomes 05. Values go in unescaped, so keys and ids must
            // have no XML markup characters.
            const QString common
                = QStringLiteral("<Key>%1</Key><VersionId>%2</VersionId><IsLatest>%3</IsLatest>"
                                 "<LastModified>2026-01-01T00:%4:00.000Z</LastModified>")
                      .arg(item.key, item.versionId, item.latest ? u"true" : u"false")
                      .arg(item.minute, 2, 10, QLatin1Char('0'));
            xml += item.deleteMarker ? QStringLiteral("<DeleteMarker>%1</DeleteMarker>").arg(common)
                                     : QStringLiteral("<Version>%1<ETag>\"e\"</ETag><Size>5</Size>"
                                                      "<StorageClass>STANDARD</StorageClass></Version>")
                                           .arg(common);
        }
        return xml + QStringLiteral("</ListVersionsResult>");
    }

    QMap<QString, Page> m_pages;
    httplib::Server m_server;
    test::ServingThread m_serving;
    int m_port = 0;
    mutable std::mutex m_mutex;
    QStringList m_asked;
};

// Written as key@version. An entry without its own versionId is shown by its last version, and one
// with neither ends at the @.
QStringList versionIdsOf(const FileEntryList &entries)
{
    QStringList ids;
    for (const FileEntryPtr &entry : entries)
        ids.append(entry->id + QLatin1Char('@')
            + entry->versionId.value_or(entry->lastVersionId.value_or(QString())));
    return ids;
}

} // namespace

// The first page of the trash and of the recent files ends inside the versions of "k09": the next
// page goes on from that version, not from the key after it.
TEST(VersionListingPages, NextPageGoesOnInsideOneKeysVersions)
{
    using Item = VersionPagesFixture::Item;
    // Ten keys, k00 to k09, each give a delete marker and an older version v2: 20 items, from
    // which page 1 gets ten trash entries or ten older versions.
    QList<Item> first;
    for (int i = 0; i < 10; ++i) {
        const QString key = QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
        first.append({ key, QStringLiteral("dm"), true, true, i });
        first.append({ key, QStringLiteral("v2"), false, false, i });
    }
    const VersionPagesFixture fixture({
        { QStringLiteral("|"), { first, QStringLiteral("k09"), QStringLiteral("v2") } },
        { QStringLiteral("k09|v2"),
            { { { QStringLiteral("k09"), QStringLiteral("v1"), false, false, 30 },
                  { QStringLiteral("k10"), QStringLiteral("dm"), true, true, 40 },
                  { QStringLiteral("k10"), QStringLiteral("v1"), false, false, 41 } },
                std::nullopt, std::nullopt } },
        // What the key marker alone gets: the keys after "k09".
        { QStringLiteral("k09|"),
            { { { QStringLiteral("k10"), QStringLiteral("dm"), true, true, 40 },
                  { QStringLiteral("k10"), QStringLiteral("v1"), false, false, 41 } },
                std::nullopt, std::nullopt } },
    });
    StorageOperations operations;
    const S3ListingContext context { operations, fixture.profile(), {}, {} };

    struct Case
    {
        const char *listing;
        std::function<ListingPageResult(const ListingCursor &)> load;
        QStringList secondPage;
    };
    // The map lives outside the loader, so the trash's second call can still see what the first
    // one collected, such as the marker of k09.
    ObjectVersionMap markers;
    const Case cases[] = {
        { "trash",
            [&](const ListingCursor &cursor) {
                return loadDeletedEntriesVersioningS3(context, folderQuery({}), cursor, {}, markers);
            },
            // k09's older version belongs to its trash entry of page 1; k10 is new.
            { QStringLiteral("k10@v1") } },
        { "recent, older versions",
            [&](const ListingCursor &cursor) {
                return loadRecentEntries(
                    context, folderQuery({}), cursor, {}, VersionType::all_except_latest, 10);
            },
            { QStringLiteral("k10@v1"), QStringLiteral("k09@v1") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listing);
        const ListingPageResult page1 = c.load(newListingCursorOnPage1());
        EXPECT_EQ(page1.entries.size(), 10);
        EXPECT_EQ(page1.cursor.continuationToken, QStringLiteral("k09"));
        EXPECT_EQ(page1.cursor.nextVersionIdMarker, QStringLiteral("v2"));
        EXPECT_EQ(page1.cursor.hasNext, true);
        // The cursor goes back unchanged, because both its token and its version-id marker are
        // needed to ask for k09|v2.
        const ListingPageResult page2 = c.load(page1.cursor);
        // In the recent case v1 of k10 is from minute 41 and v1 of k09 from minute 30, so k10
        // comes first.
        EXPECT_EQ(versionIdsOf(page2.entries), c.secondPage);
        EXPECT_EQ(page2.cursor.hasNext, false);
    }
    // Each listing asks for two pages, and k09| is never asked for.
    EXPECT_EQ(fixture.asked(),
        (QStringList {
            QStringLiteral("|"), QStringLiteral("k09|v2"), QStringLiteral("|"), QStringLiteral("k09|v2") }));
}
