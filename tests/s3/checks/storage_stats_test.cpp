// Storage usage: counting a versioned bucket (Swift keeps versions and delete markers), and the
// controller's choice of source and what it stores in the profile.
#include "core/util/await_future.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/secure_backend.h"
#include "profiles/endpoint_parser.h"
#include "s3/peer_client.h"
#include "s3/checks/storage_stats.h"
#include "support/swift_peer.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Fills host, port and SSL by hand, since the fake sources contact nothing. supportVersioning is
// left alone, which is the "versioning unknown" case of the tests below.
StorageProfile s3Profile(const QString &bucket)
{
    StorageProfile p(
        bucket, QStringLiteral("AKID"), QStringLiteral("secret"), QStringLiteral("https://s3.example.com"));
    p.host = QStringLiteral("s3.example.com");
    p.port = 443;
    p.useSSL = true;
    return p;
}

// The byte count serves as a mark that tells the sources apart: 1 for the folder count, 2 for the
// versioned one.
StorageUsageStats marked(qint64 used)
{
    StorageUsageStats stats;
    stats.usedBytes = used;
    stats.fileCount = 1;
    return stats;
}

// Sources whose calls are recorded; the current profile is whatever the test sets.
struct FakeSources
{
    // Read afresh through the currentProfile callback at each call, so a test can switch profiles
    // while a count is running.
    std::optional<StorageProfile> current;
    QStringList calls;
    QList<StorageProfile> saved;
    QJsonObject aboutReply;
    bool supportsAbout = true;
    // Optional hook that runs inside both counting sources, on whatever thread the controller
    // counts on. A test can block there to hold a count open.
    std::function<void()> duringCount;

    // The callbacks capture this object, so it has to be declared before the controller that uses
    // them.
    StorageStatsController::Sources sources()
    {
        StorageStatsController::Sources s;
        s.currentProfile = [this] { return current; };
        s.folderUsage = [this](const StorageProfile &) {
            calls << QStringLiteral("folder");
            if (duringCount)
                duringCount();
            return marked(1);
        };
        s.versionedUsage = [this](const StorageProfile &) {
            calls << QStringLiteral("versions");
            if (duringCount)
                duringCount();
            return marked(2);
        };
        s.rcloneSupportsAbout = [this](const QString &remote) {
            calls << QStringLiteral("fsinfo ") + remote;
            return supportsAbout;
        };
        s.rcloneAbout = [this](const QString &remote) {
            calls << QStringLiteral("about ") + remote;
            return aboutReply;
        };
        s.saveProfile = [this](const StorageProfile &profile) {
            saved << profile;
            // Reports the save as done at once, so that a load does not have to wait for a store.
            return QtFuture::makeReadyFuture();
        };
        // A fixed clock, so the stored time stamp can be compared exactly.
        s.nowSeconds = [] { return qint64(1700000000); };
        return s;
    }
};

} // namespace

TEST(StorageStatsController, PicksTheSourceByProfileKind)
{
    struct Case
    {
        const char *name;
        StorageProfile profile;
        QString call;
    };
    StorageProfile off = s3Profile(QStringLiteral("off"));
    off.supportVersioning = false;
    StorageProfile on = s3Profile(QStringLiteral("on"));
    on.supportVersioning = true;
    StorageProfile hosted = s3Profile(QStringLiteral("bucket"));
    // With a managed user the versions are counted although versioning is marked as off; the same
    // flag without a user leads to the folder count.
    hosted.managedUserId = QStringLiteral("user-1");
    hosted.supportVersioning = false;
    // Only a definite "off" selects the folder count. An unknown state goes to the versioned
    // count, as "on" does. For rclone the expected list also shows that loading asks for the
    // figures directly, without an fsinfo call first.
    const Case cases[] = {
        { "versioning off", off, QStringLiteral("folder") },
        { "versioning unknown", s3Profile(QStringLiteral("unknown")), QStringLiteral("versions") },
        { "versioning on", on, QStringLiteral("versions") },
        { "hosted", hosted, QStringLiteral("versions") },
        { "rclone", newRcloneRemoteProfile(QStringLiteral("gdrive"), QStringLiteral("drive")),
            QStringLiteral("about gdrive") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSources fake;
        fake.current = c.profile;
        StorageStatsController controller(fake.sources());
        awaitFuture(controller.loadStorageStats());
        // Compares the complete list, so a second source asked in addition would fail the test.
        EXPECT_EQ(fake.calls, QStringList { c.call });
        EXPECT_EQ(fake.saved.size(), 1);
    }
}

TEST(StorageStatsController, StoresTheFiguresInTheCurrentProfile)
{
    FakeSources fake;
    StorageProfile profile = newRcloneRemoteProfile(QStringLiteral("box"), QStringLiteral("box"));
    profile.managedQuotaBytes = 5000;
    fake.current = profile;
    // Has used and free but no total. The two must not be added up to 1244: totalBytes stays
    // empty.
    fake.aboutReply = QJsonObject { { QStringLiteral("used"), 1234 }, { QStringLiteral("free"), 10 } };
    StorageStatsController controller(fake.sources());
    QSignalSpy changed(&controller, &StorageStatsController::changed);

    const StorageUsageStats stats = awaitFuture(controller.loadStorageStats());
    EXPECT_EQ(stats.usedBytes, 1234);
    EXPECT_FALSE(stats.totalBytes);
    ASSERT_EQ(fake.saved.size(), 1);
    EXPECT_EQ(fake.saved[0].storageUsageCurrentBytes, 1234);
    EXPECT_EQ(fake.saved[0].storageUsageFetchTimestamp, 1700000000);
    // No total in the reply: the stored quota stays.
    EXPECT_EQ(fake.saved[0].managedQuotaBytes, 5000);
    EXPECT_FALSE(controller.busy());
    // Both signals belong to this one load; they are checked before the second load adds its own.
    EXPECT_EQ(changed.count(), 2);

    // Emptied so that entry 0 below is the record of the second load.
    fake.saved.clear();
    fake.aboutReply.insert(QStringLiteral("total"), 99999);
    awaitFuture(controller.loadStorageStats());
    // A total in the reply replaces the stored quota of 5000. value(0) gives a default profile if
    // nothing was saved, so the comparison fails instead of reading past the list.
    EXPECT_EQ(fake.saved.value(0).managedQuotaBytes, 99999);
}

TEST(StorageStatsController, ASwitchWhileCountingStoresNothing)
{
    FakeSources fake;
    fake.current = s3Profile(QStringLiteral("first"));
    QSemaphore counting;
    QSemaphore release;
    // Announces that the count has begun and then blocks it. The count must run on another thread
    // than the caller's, or loadStorageStats() would never return here.
    fake.duringCount = [&] {
        counting.release();
        release.acquire();
    };
    StorageStatsController controller(fake.sources());
    QFuture<StorageUsageStats> load = controller.loadStorageStats();
    // Without this wait the switch below could come before the controller has read the first
    // profile, and the test would prove nothing.
    counting.acquire();
    EXPECT_TRUE(controller.busy());
    fake.current = s3Profile(QStringLiteral("second"));
    release.release();
    awaitFuture(load);
    // The figures belong to "first"; saving them now would write them into "second".
    EXPECT_TRUE(fake.saved.isEmpty());
    EXPECT_FALSE(controller.busy());
}

TEST(StorageStatsController, AFailedCountResetsBusyAndPropagates)
{
    FakeSources fake;
    fake.current = s3Profile(QStringLiteral("broken"));
    StorageStatsController::Sources sources = fake.sources();
    // Replaces the source that this profile leads to: its versioning is unknown, so the versions
    // are counted.
    sources.versionedUsage = [](const StorageProfile &) -> StorageUsageStats {
        throw StorageOperationError(QStringLiteral("listing failed"));
    };
    StorageStatsController controller(sources);
    // The exception is thrown where the future is awaited and has to keep its type on the way from
    // the count.
    EXPECT_THROW(awaitFuture(controller.loadStorageStats()), StorageOperationError);
    // Busy has to be cleared on the failure path as well, or the controller would look occupied
    // for good.
    EXPECT_FALSE(controller.busy());
    EXPECT_TRUE(fake.saved.isEmpty());
}

TEST(StorageStatsController, ABackEndWithoutUsageGetsAWarningAndNoCall)
{
    FakeSources fake;
    fake.supportsAbout = false;
    fake.current = newRcloneRemoteProfile(QStringLiteral("sftp1"), QStringLiteral("sftp"));
    StorageStatsController controller(fake.sources());
    int popped = 0;
    QStringList warnings;
    StorageStatsUi ui { [&] { ++popped; }, [&](const QString &text) { warnings << text; } };
    awaitFuture(controller.fetchStorageStats(ui, *fake.current));
    // Only the question whether the back-end supports usage is asked; no "about" call may follow a
    // negative answer.
    EXPECT_EQ(fake.calls, QStringList { QStringLiteral("fsinfo sftp1") });
    EXPECT_EQ(popped, 1);
    EXPECT_EQ(warnings, QStringList { QStringLiteral("This back-end doesn't support storage stats.") });
    EXPECT_TRUE(fake.saved.isEmpty());
}

namespace {

// Shares one Swift server between the tests; each creates its own bucket, so their figures do not
// mix.
class SwiftUsage : public testing::Test
{
protected:
    static void SetUpTestSuite() { peer = &test::SwiftS3Peer::shared(); }
    static inline test::SwiftS3Peer *peer = nullptr;
};

} // namespace

TEST_F(SwiftUsage, AVersionedBucketCountsFilesOlderVersionsAndDeletedObjects)
{
    const QString bucket = peer->createUniqueBucket(QStringLiteral("usage"));
    const S3Client client = test::clientFor(peer->access());
    // Has to come before the uploads: without versioning, a second put to the same key would
    // replace the first and leave no older version to count.
    client.setBucketVersioning(bucket, true);
    // "a": a current version of 30 bytes over two older ones.
    for (int size : { 10, 20, 30 })
        client.putObject(bucket, QStringLiteral("a"), QByteArray(size, 'a'));
    // "b": deleted once; its one version counts as deleted.
    client.putObject(bucket, QStringLiteral("dir/b"), QByteArray(5, 'b'));
    client.deleteObject(bucket, QStringLiteral("dir/b"));
    // "c": deleted over three versions; the newest counts as deleted, the two others as versions.
    for (int size : { 100, 200, 300 })
        client.putObject(bucket, QStringLiteral("c"), QByteArray(size, 'c'));
    client.deleteObject(bucket, QStringLiteral("c"));

    // Each of the seven uploaded versions falls into exactly one group: 1 current, 4 older and 2
    // deleted. The two delete markers add neither bytes nor a count of their own.
    StorageUsageStats expected;
    expected.usedBytes = 30;
    expected.fileCount = 1;
    expected.versionsBytes = 10 + 20 + 100 + 200;
    expected.versionsCount = 4;
    expected.deletedBytes = 5 + 300;
    expected.deletedCount = 2;
    EXPECT_EQ(computeVersionedUsageStats(client, bucket), expected);

    // Through the controller with the profile store: the figures land in the stored profile.
    setSecureBackend(std::make_shared<InMemorySecureBackend>());
    ProfileState state;
    ProfileController profiles(state);
    StorageProfile profile = parseEndpointIntoProfile(
        StorageProfile(bucket, peer->accessKey(), peer->secretKey(), peer->endpoint()));
    // Selects the profile as well as saving it, because the controller's default sources take the
    // current one. Its versioning state is unset, which leads to the versioned count.
    awaitFuture(profiles.saveAndSelectProfile(profile));
    StorageStatsController controller(StorageStatsController::defaultSources(profiles));
    EXPECT_EQ(awaitFuture(controller.loadStorageStats()), expected);
    ASSERT_TRUE(state.current());
    EXPECT_EQ(state.current()->storageUsageCurrentBytes, 30);
    EXPECT_EQ(state.current()->storageUsageTotalVersions, 4);
    EXPECT_EQ(state.current()->storageUsageDeletedBytes, 305);
    EXPECT_TRUE(state.current()->storageUsageFetchTimestamp);
    // The figures must reach the stored list too, not just the current profile.
    EXPECT_EQ(state.profiles().value(0).storageUsageTotalDeleted, 2);
}

TEST_F(SwiftUsage, ABucketWithoutVersioningCountsItsCurrentObjects)
{
    const QString bucket = peer->createUniqueBucket(QStringLiteral("plain"));
    const S3Client client = test::clientFor(peer->access());
    client.putObject(bucket, QStringLiteral("x/y/one"), QByteArray(7, '1'));
    client.putObject(bucket, QStringLiteral("x/two"), QByteArray(8, '2'));
    // An empty object whose key ends in a slash is a folder placeholder: it counts as a folder and
    // not as a file.
    client.putObject(bucket, QStringLiteral("empty/"), QByteArray());
    const StorageUsageStats stats = computeBucketUsageStats(client, bucket);
    EXPECT_EQ(stats.usedBytes, 15);
    EXPECT_EQ(stats.fileCount, 2);
    // Folders come from the key names: x/ and x/y/ have no object of their own, and empty/ is the
    // placeholder.
    EXPECT_EQ(stats.folderCount, 3);
}
