// The S3 entry operations against s3rver and Swift's S3 layer, read back with awscli.
#include "browser/browser_controller.h"
#include "browser/entries/entry_name_rules.h"
#include "browser/operations/storage_operations.h"
#include "browser_test_util.h"
#include "s3/replies/storage_operation_error.h"
#include "support/aws_cli.h"
#include "support/s3rver_peer.h"
#include "support/swift_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Only id and type are filled in; lastVersionId stays as makeFileEntry leaves it, so a test that
// restores an entry has to set that field itself.
FileEntryPtr entryOf(const QString &key, bool folder = false)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->type = folder ? QStringLiteral("folder") : QStringLiteral("file");
    return entry;
}

// An awscli s3api listing of the bucket as JSON.
QJsonObject awsListing(const test::S3Access &access, const QString &bucket, const QString &call)
{
    // A failed awscli run is recorded below but doesn't stop the test: output that isn't JSON
    // parses to an empty object, so the callers then see an empty bucket. Look at the exit code
    // expectation first when a key comparison fails along with it.
    const test::ProcessResult listed = test::runAws(access,
        { QStringLiteral("s3api"), call, QStringLiteral("--bucket"), bucket, QStringLiteral("--output"),
            QStringLiteral("json") });
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    return QJsonDocument::fromJson(listed.out).object();
}

// The keys of the bucket as awscli lists them, sorted.
QStringList awsKeys(const test::S3Access &access, const QString &bucket)
{
    // A reply without "Contents" gives an empty array and so an empty list, which is how an empty
    // bucket reads here.
    QStringList keys;
    for (const QJsonValue &item :
        awsListing(access, bucket, QStringLiteral("list-objects-v2")).value(QStringLiteral("Contents")).toArray())
        keys.append(item.toObject().value(QStringLiteral("Key")).toString());
    keys.sort();
    return keys;
}

// "key versions markers" lines of awscli's version listing, sorted: what a versioned bucket keeps.
QStringList awsVersionCounts(const test::S3Access &access, const QString &bucket)
{
    const QJsonObject reply = awsListing(access, bucket, QStringLiteral("list-object-versions"));
    // QMap iterates in key order, which is what sorts the lines. A key seen for the first time
    // starts at 0 and 0, so one with only delete markers still gets a line. Two versions and one
    // marker of three.txt become "three.txt 2 1".
    QMap<QString, QPair<int, int>> counts;
    for (const QJsonValue &item : reply.value(QStringLiteral("Versions")).toArray())
        ++counts[item.toObject().value(QStringLiteral("Key")).toString()].first;
    for (const QJsonValue &item : reply.value(QStringLiteral("DeleteMarkers")).toArray())
        ++counts[item.toObject().value(QStringLiteral("Key")).toString()].second;
    QStringList lines;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        lines.append(QStringLiteral("%1 %2 %3").arg(it.key()).arg(it->first).arg(it->second));
    return lines;
}

// Sorted like awsKeys, so that expectations don't depend on the order in which entries were
// published or listed.
QStringList keysOf(const FileEntryList &entries)
{
    QStringList keys;
    for (const FileEntryPtr &entry : entries)
        keys.append(entry->id);
    keys.sort();
    return keys;
}

} // namespace

TEST(EntryNameRules, TrimsEndsAndRefusesPathsInNames)
{
    // Spaces and slashes are stripped from both ends even when they are mixed; only what is left
    // counts as the name.
    EXPECT_EQ(checkNewEntryName(QStringLiteral("  //reports/ ")), QStringLiteral("reports"));
    // The first two have nothing left after trimming, the others keep an inner slash, a dot name
    // or a NUL character. The explicit length 5 carries the text past its NUL; without it the
    // conversion would stop at "nul" and test an ordinary name.
    for (const QString &bad : { QStringLiteral("   "), QStringLiteral("///"), QStringLiteral("a/../b"),
             QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral(" . "), QString::fromUtf8("nul\0x", 5) })
        EXPECT_THROW(checkNewEntryName(bad), StorageOperationError) << bad.toStdString();
    // EXPECT_THROW above checks the type alone, so the message the user gets to read is compared
    // here. FAIL() covers the case that nothing is thrown.
    try {
        checkNewEntryName(QStringLiteral(" / "));
        FAIL();
    } catch (const StorageOperationError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Name must not be empty"));
    }
}

// On Swift: s3rver fails a DeleteObjects of keys in nested folders now and then (its parallel
// deletes race to remove the same empty folders).
TEST(StorageOperationsPlain, CopyRenameAndMoveWithoutVersions)
{
    auto &peer = test::SwiftS3Peer::shared();
    // The peer is shared between tests, so a bucket of its own lets this one compare complete key
    // listings.
    const QString bucket = peer.createUniqueBucket(QStringLiteral("ops"));
    // "a/bb.txt" begins with "a/b" but doesn't lie in that folder: it shows whether an operation
    // matches "a/b/" or just the bare prefix.
    test::putObjects(peer.access(), bucket,
        { QStringLiteral("a/b/x.txt"), QStringLiteral("a/b/deep/y.txt"), QStringLiteral("a/bb.txt"),
            QStringLiteral("docs/a.txt") });
    StorageOperations operations;
    StorageProfile profile = test::peerProfile(peer.access(), bucket);
    profile.supportVersioning = false;
    // Asserted, not expected, because the results below hold only for handling without versions.
    ASSERT_FALSE(StorageOperations::versionedHandling(profile));
    FileEntryList published;
    // Collects the entries that an operation reports as created; it is cleared between steps so
    // that each comparison sees one operation only.
    const auto sink = [&](const FileEntryPtr &entry) { published.append(entry); };

    // A copy to the root keeps the folder's own name and never deletes.
    operations.copyMoveS3Entries(
        profile, { entryOf(QStringLiteral("a/b"), true) }, QString(), EntryOperationKind::copy, false, sink);
    // The parent "a/" is dropped and the folder name kept: "a/b/deep/y.txt" becomes
    // "b/deep/y.txt".
    EXPECT_EQ(keysOf(published), (QStringList { QStringLiteral("b/deep/y.txt"), QStringLiteral("b/x.txt") }));
    // Renaming the folder moves what is below it, and only that ("a/bb.txt" stays).
    published.clear();
    // For a rename the target is the complete new key, not the folder to put the entry into. So
    // "a/b/x.txt" becomes "a/c/x.txt", while the move further down, with target "moved", appends
    // the entry's own name and gives "moved/a.txt".
    auto target = entryOf(QStringLiteral("a/c"), true);
    operations.copyMoveS3Entries(
        profile, { entryOf(QStringLiteral("a/b"), true) }, target->id, EntryOperationKind::rename, false, sink);
    EXPECT_EQ(keysOf(published), (QStringList { QStringLiteral("a/c/deep/y.txt"), QStringLiteral("a/c/x.txt") }));
    // Read back through awscli, independently of the entries the operation reported: nothing is
    // left below "a/b/", and the earlier copy below "b/" is untouched.
    EXPECT_EQ(awsKeys(peer.access(), bucket),
        (QStringList { QStringLiteral("a/bb.txt"), QStringLiteral("a/c/deep/y.txt"), QStringLiteral("a/c/x.txt"),
            QStringLiteral("b/deep/y.txt"), QStringLiteral("b/x.txt"), QStringLiteral("docs/a.txt") }));

    // A move whose second copy fails leaves every source in place and reports the failure.
    published.clear();
    // "docs/missing.txt" was never uploaded, so its copy fails after that of "docs/a.txt" has
    // succeeded. Sources may be deleted only once all copies are done; deleting after each copy
    // would already have removed "docs/a.txt" here.
    EXPECT_ANY_THROW(operations.copyMoveS3Entries(profile,
        { entryOf(QStringLiteral("docs/a.txt")), entryOf(QStringLiteral("docs/missing.txt")) },
        QStringLiteral("moved"), EntryOperationKind::move, false, sink));
    // The finished copy was published before the failure and isn't withdrawn, so a caller can see
    // entries arrive from a call that ends in an exception.
    EXPECT_EQ(keysOf(published), QStringList { QStringLiteral("moved/a.txt") });
    EXPECT_TRUE(awsKeys(peer.access(), bucket).contains(QStringLiteral("docs/a.txt")));

    // A plain delete of a folder takes everything below it.
    operations.deleteObjectsRecursive(profile, { entryOf(QStringLiteral("a/c"), true) }, false);
    EXPECT_FALSE(awsKeys(peer.access(), bucket).contains(QStringLiteral("a/c/x.txt")));
    EXPECT_TRUE(awsKeys(peer.access(), bucket).contains(QStringLiteral("a/bb.txt")));

    // A folder exists through a ".blank" object stored below it. The returned entry carries the
    // folder's key, "docs/new", with neither that object's name nor a trailing slash.
    const FileEntryPtr folder = operations.createFolderObject(profile, QStringLiteral("docs"), QStringLiteral("new"));
    EXPECT_EQ(folder->id, QStringLiteral("docs/new"));
    EXPECT_TRUE(folder->isFolder());
    EXPECT_TRUE(awsKeys(peer.access(), bucket).contains(QStringLiteral("docs/new/.blank")));
}

// The base class supplies the bucket, the profile, the peer and client(). GoogleTest builds a new
// fixture object for each test, so tests don't share an operations object.
class StorageOperationsSwift : public test::VersionedSwiftBucketTest
{
protected:
    StorageOperationsSwift()
        : VersionedSwiftBucketTest(QStringLiteral("vops"))
    { }

    StorageOperations operations;
};

TEST_F(StorageOperationsSwift, VersionedMoveKeepsOlderVersionsUnderAMarker)
{
    // Two puts to one key leave two versions, "one" below "two". The third key has an empty path
    // segment, which path cleaning would collapse.
    client().putObject(bucket, QStringLiteral("x.txt"), "one");
    client().putObject(bucket, QStringLiteral("x.txt"), "two");
    client().putObject(bucket, QStringLiteral("k/a//b.txt"), "odd");
    ASSERT_TRUE(StorageOperations::versionedHandling(profile));
    FileEntryList published;
    operations.copyMoveS3Entries(profile, { entryOf(QStringLiteral("x.txt")) }, QStringLiteral("T"),
        EntryOperationKind::move, true, [&](const FileEntryPtr &entry) { published.append(entry); });
    EXPECT_EQ(keysOf(published), QStringList { QStringLiteral("T/x.txt") });
    // x.txt: its copied latest version removed, the older one kept under a new marker.
    EXPECT_EQ(awsVersionCounts(peer->access(), bucket),
        (QStringList { QStringLiteral("T/x.txt 1 0"), QStringLiteral("k/a//b.txt 1 0"),
            QStringLiteral("x.txt 1 1") }));
    EXPECT_EQ(client().getObject(bucket, QStringLiteral("T/x.txt")), QByteArray("two"));

    // A folder copy keeps "//" inside real keys.
    operations.copyMoveS3Entries(
        profile, { entryOf(QStringLiteral("k"), true) }, QStringLiteral("t"), EntryOperationKind::copy, true, {});
    EXPECT_EQ(client().getObject(bucket, QStringLiteral("t/k/a//b.txt")), QByteArray("odd"));
}

TEST_F(StorageOperationsSwift, HardDeleteRestoreAndVersionsOfOneKey)
{
    client().putObject(bucket, QStringLiteral("single.txt"), "1");
    // Bodies of one, two and three bytes let a version be recognised by its size. three.txt.bak
    // shares the whole key three.txt as a prefix, so a listing by prefix alone would count its
    // version too.
    for (const char *body : { "1", "22", "333" })
        client().putObject(bucket, QStringLiteral("three.txt"), body);
    client().putObject(bucket, QStringLiteral("three.txt.bak"), "b");

    const QList<ObjectVersionInfo> three = operations.listVersionsOfKey(profile, QStringLiteral("three.txt"), false);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three.first().size, 3); // newest first
    // With true the call asks for the versions of a deleted key. The latest version here is an
    // object and not a marker, so the answer is empty.
    EXPECT_TRUE(operations.listVersionsOfKey(profile, QStringLiteral("three.txt"), true).isEmpty());

    operations.deleteObjectsRecursive(
        profile, { entryOf(QStringLiteral("single.txt")), entryOf(QStringLiteral("three.txt")) }, true);
    // single.txt had one version and vanishes without a marker. three.txt loses "333", keeps "1"
    // and "22", and gets a marker on top so that "22" doesn't come back as the current object.
    EXPECT_EQ(awsVersionCounts(peer->access(), bucket),
        (QStringList { QStringLiteral("three.txt 2 1"), QStringLiteral("three.txt.bak 1 0") }));

    // Restore from the trash: the newest remaining version becomes the latest again.
    const QList<ObjectVersionInfo> deleted = operations.listVersionsOfKey(profile, QStringLiteral("three.txt"), true);
    // The two remaining versions and the delete marker.
    ASSERT_EQ(deleted.size(), 3);
    auto trashed = entryOf(QStringLiteral("three.txt"));
    // The list is ordered newest first, so the first item that isn't a marker is "22". Its version
    // id is what the entry needs for the restore.
    for (const ObjectVersionInfo &item : deleted) {
        if (!item.isDeleteMarker) {
            trashed->lastVersionId = item.versionId;
            break;
        }
    }
    operations.restoreLastVersions(profile, { trashed });
    EXPECT_EQ(client().getObject(bucket, QStringLiteral("three.txt")), QByteArray("22"));

    // Restored meanwhile: "delete all versions" finds nothing to delete for it.
    EXPECT_TRUE(operations.collectAndDeleteAllVersions(profile, { trashed }).isEmpty());
    // A plain delete adds a marker above the single version, so removing everything takes two
    // items, as the size below confirms.
    client().deleteObject(bucket, QStringLiteral("three.txt.bak"));
    // Progress texts: one for each entry while its versions are collected, then one for the joint
    // delete.
    QStringList steps;
    const QList<ObjectVersionInfo> removed = operations.collectAndDeleteAllVersions(
        profile, { entryOf(QStringLiteral("three.txt.bak")) }, [&](const QString &text) { steps.append(text); });
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(steps, (QStringList { QStringLiteral("Preparing 1 of 1..."), QStringLiteral("Batch delete...") }));
    EXPECT_FALSE(awsVersionCounts(peer->access(), bucket).join(' ').contains(QStringLiteral(".bak")));
}

TEST_F(StorageOperationsSwift, ControllerTrashRestoreAndDeleteAllVersions)
{
    // Each key ends up with one version under one marker, which is the state the trash listing
    // shows.
    client().putObject(bucket, QStringLiteral("t/back.txt"), "b");
    client().putObject(bucket, QStringLiteral("t/gone.txt"), "g");
    client().deleteObject(bucket, QStringLiteral("t/back.txt"));
    client().deleteObject(bucket, QStringLiteral("t/gone.txt"));
    test::TestBrowser browser(profile);
    // A spy records only what is emitted after its construction, so all three exist before
    // browsing starts.
    QSignalSpy toasts(&browser.controller, &BrowserController::toastRequested);
    QSignalSpy shown(&browser.controller, &BrowserController::overlayShown);
    QSignalSpy hidden(&browser.controller, &BrowserController::overlayHidden);
    auto trash = std::make_shared<TrashPageSource>();
    auto folder = entryOf(QStringLiteral("t"), true);
    trash->folder = folder;
    browser.controller.setActiveListing(trash);
    test::waitFor(browser.controller.startBrowsing(trash));
    // Asserted because back and gone would stay null if an entry weren't listed, and both are
    // passed on below.
    ASSERT_EQ(keysOf(trash->visibleEntries), (QStringList { QStringLiteral("t/back.txt"), QStringLiteral("t/gone.txt") }));
    FileEntryPtr back;
    FileEntryPtr gone;
    // The conditional yields a reference to one of the two pointers, so the assignment goes to
    // whichever matches. as_const keeps the loop from detaching the shared Qt list.
    for (const FileEntryPtr &entry : std::as_const(trash->visibleEntries))
        (entry->id.endsWith(QLatin1String("back.txt")) ? back : gone) = entry;

    EXPECT_TRUE(test::waitFor(browser.controller.restoreEntries({ back })));
    // The listing isn't browsed again: the controller itself takes the restored entry out of it.
    EXPECT_EQ(keysOf(trash->visibleEntries), QStringList { QStringLiteral("t/gone.txt") });
    EXPECT_EQ(client().getObject(bucket, QStringLiteral("t/back.txt")), QByteArray("b"));

    // back is passed again although it is already restored; it must be skipped without making the
    // call fail.
    EXPECT_TRUE(test::waitFor(browser.controller.deleteAllVersionsOfEntries({ gone, back })));
    EXPECT_TRUE(trash->visibleEntries.isEmpty());
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last().first().toString(), QStringLiteral("Removed all versions"));
    // The restored key keeps its versions; the deleted one has none left.
    EXPECT_EQ(awsVersionCounts(peer->access(), bucket), (QStringList { QStringLiteral("t/back.txt 2 1") }));
    EXPECT_EQ(shown.isEmpty(), false);
    // Two entry operations ran, and the overlay is hidden once for each of them.
    EXPECT_EQ(hidden.size(), 2);
}
