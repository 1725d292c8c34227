// The file index rebuild against s3rver: rows from keys, batches, a failed rebuild, prompts.
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "browser_test_util.h"
#include "core/settings/preferences_store.h"
#include "profiles/profile_identity.h"
#include "support/s3rver_peer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

using test::waitFor;

// Sorting makes the comparison independent of query order. It goes by character code, so expected
// lists must be written that way: capitals before small letters, and "a/b/c.txt|" before "a/b|"
// because the slash sorts below the bar. A missing name shows as an empty last field.
QStringList rowLines(const QList<EntryRow> &rows)
{
    QStringList lines;
    for (const EntryRow &row : rows)
        lines.append(QStringLiteral("%1|%2|%3|%4").arg(row.id, row.parentId, row.type, row.name.value_or(QString())));
    lines.sort();
    return lines;
}

// Returns the first page of one folder level, sorted by name. Without a folder there is no filter
// and the top level comes back, so reading a whole tree takes one call per folder.
QList<EntryRow> allRows(FileIndexDatabase &db, const QString &folder = {})
{
    const ListingPageQuery query = listingPageQuery(QStringLiteral("name"), QStringLiteral("asc"), 1,
        folder.isEmpty() ? QVariantMap {} : QVariantMap { { QStringLiteral("folderId"), folder } });
    return waitFor(db.queryEntries(1, false, query)).entries;
}

// Members are built in declaration order, and the order matters: the preferences and the model use
// the temporary directory's path, and the model is given a pointer to operations. The model is
// therefore also destroyed first. Its callback returns the profile member as it is at that moment,
// so changing it redirects the next rebuild.
struct Index
{
    Index(const StorageProfile &indexed)
        : profile(indexed)
        , preferences(PreferencesStore::open(dir.filePath(QStringLiteral("prefs.json"))))
        , model(FileIndexModel::Services { &operations, [this] { return profile; }, preferences, dir.path() })
    { }
    QTemporaryDir dir;
    StorageProfile profile;
    StorageOperations operations;
    std::shared_ptr<PreferencesStore> preferences;
    FileIndexModel model;
};

} // namespace

TEST(FileIndexModel, RowsComeFromKeysAndTheirFolders)
{
    auto &peer = test::S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("index"));
    // No key exists for "a" or "a/b"; their folder rows must be worked out from "a/b/c.txt". "x/"
    // is the opposite case, a folder key with nothing inside.
    test::putObjects(peer.access(), bucket,
        { QStringLiteral("a/b/c.txt"), QStringLiteral("x/"), QStringLiteral(".aashare/s.txt"),
            QStringLiteral("Photo.JPG"), QStringLiteral(".hidden") });
    const StorageProfile profile = test::peerProfile(peer.access(), bucket);
    Index index(profile);

    waitFor(index.model.rebuildFileIndex(false));
    ASSERT_FALSE(index.model.lastRebuildError()) << index.model.lastRebuildError()->toStdString();
    const std::shared_ptr<FileIndexDatabase> db = index.model.database(profile);
    QList<EntryRow> rows = allRows(*db);
    rows += allRows(*db, QStringLiteral("a"));
    rows += allRows(*db, QStringLiteral("a/b"));
    // The share folder keeps no rows of its own; dot names stay on S3 profiles.
    EXPECT_EQ(rowLines(rows),
        (QStringList { QStringLiteral(".hidden||file|.hidden"), QStringLiteral("Photo.JPG||image|Photo.JPG"),
            QStringLiteral("a/b/c.txt|a/b|text|c.txt"), QStringLiteral("a/b|a|folder|b"),
            QStringLiteral("a||folder|a"), QStringLiteral("x||folder|x") }));
    EXPECT_TRUE(index.model.lastRefreshTime(profile).has_value());
    // An index refreshed a moment ago must not ask for another rebuild.
    EXPECT_FALSE(FileIndexModel::promptFor(index.model.lastRefreshTime(profile), QDateTime::currentMSecsSinceEpoch()));
}

TEST(FileIndexModel, BatchesHoldAThousandRows)
{
    auto &peer = test::S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("batches"));
    QStringList keys;
    for (int i = 0; i < 1001; ++i)
        keys.append(QStringLiteral("f%1").arg(i));
    test::putObjects(peer.access(), bucket, keys);
    StorageOperations operations;
    StorageProfile profile = test::peerProfile(peer.access(), bucket);
    // Checks both sides of the limit. Exactly 1000 rows must give one batch with no empty one
    // after it, and 1001 must still deliver the single row left over.
    for (const auto &[count, batches] : std::initializer_list<std::pair<int, QList<int>>> {
             { 999, { 999 } }, { 1000, { 1000 } }, { 1001, { 1000, 1 } } }) {
        const QString sized = peer.createUniqueBucket(QStringLiteral("b%1").arg(count));
        test::putObjects(peer.access(), sized, keys.mid(0, count));
        // Each size gets a bucket of its own, so the number of keys listed is exactly the count
        // under test.
        profile.bucketName = sized;
        QList<int> seen;
        FileIndexModel::rebuildFileIndexRows(
            profile, operations, [&](const QList<EntryRow> &batch) { seen.append(batch.size()); });
        EXPECT_EQ(seen, batches) << count;
    }
}

TEST(FileIndexModel, AFailedRebuildKeepsThePreviousIndex)
{
    auto &peer = test::S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("keep"));
    test::putObjects(peer.access(), bucket, { QStringLiteral("kept.txt") });
    Index index(test::peerProfile(peer.access(), bucket));
    // Copied before the port is changed below, so the index can still be looked up through the
    // profile that built it.
    const StorageProfile first = index.profile;
    waitFor(index.model.rebuildFileIndex(false));
    const std::optional<qint64> refreshed = index.model.lastRefreshTime(first);
    ASSERT_TRUE(refreshed);

    // The same storage identity (host and bucket) on a port where nothing listens: the listing fails.
    index.profile.port = 1;
    QFuture<void> failing = index.model.rebuildFileIndex(false);
    // A call made while a rebuild is running joins it. That is why waiting for the second future
    // is enough to find the first one finished.
    QFuture<void> joined = index.model.rebuildFileIndex(false);
    EXPECT_TRUE(index.model.isRebuilding());
    waitFor(joined);
    EXPECT_TRUE(failing.isFinished());
    EXPECT_FALSE(index.model.isRebuilding());
    ASSERT_TRUE(index.model.lastRebuildError());
    EXPECT_TRUE(index.model.lastRebuildError()->startsWith(QStringLiteral("File cache rebuild has failed after ")));
    // Old rows and old refresh time both survive, so a rebuild may replace them only after its
    // listing has succeeded. Clearing the rows at the start would leave an empty index here.
    EXPECT_EQ(rowLines(allRows(*index.model.database(first))), QStringList { QStringLiteral("kept.txt||text|kept.txt") });
    EXPECT_EQ(index.model.lastRefreshTime(first), refreshed);
}

TEST(FileIndexModel, PromptsForNeverAndStale)
{
    // Times are in milliseconds. An index exactly 3,600,000 old, one hour, is still fresh; one
    // millisecond more brings up the prompt. No refresh time at all means never built, and the
    // button then says "Build".
    const qint64 now = 10'000'000'000;
    ASSERT_TRUE(FileIndexModel::promptFor(std::nullopt, now));
    EXPECT_EQ(FileIndexModel::promptFor(std::nullopt, now)->confirmText, QStringLiteral("Build"));
    EXPECT_FALSE(FileIndexModel::promptFor(now - 3'600'000, now));
    const std::optional<IndexPrompt> stale = FileIndexModel::promptFor(now - 3'600'001, now);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->title, QStringLiteral("Cache refresh"));
    EXPECT_EQ(stale->message,
        QStringLiteral("File cache was last rebuilt an hour ago.\n\nWould you like to rebuild it now?"));
}

TEST(FileIndexModel, ARebuildThatFailsBeforeItStartsIsNotLeftRunning)
{
    // An endpoint that was never parsed: the rebuild fails before any listing starts.
    Index index(StorageProfile(QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:1")));
    // The future has to finish even on such an early failure, and the reason is then read from
    // lastRebuildError.
    waitFor(index.model.rebuildFileIndex(false));
    EXPECT_FALSE(index.model.isRebuilding());
    ASSERT_TRUE(index.model.lastRebuildError());
    // The next rebuild runs (and fails) on its own instead of joining a dead one.
    QFuture<void> again = index.model.rebuildFileIndex(false);
    // If the first failure left its running state behind, this call would join a rebuild that
    // can't finish any more.
    waitFor(again);
    EXPECT_FALSE(index.model.isRebuilding());
}
