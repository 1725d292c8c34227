// Making entries offline against s3rver: copies downloaded as offline transfers, rows in a tree
// rooted at the open folder, the listing's own entries left untouched, and removal.
#include "../transfer_peer_fixture.h"

#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_row_map.h"
#include "browser/operations/storage_operations.h"
#include "storage/offline_files_database.h"
#include "support/s3rver_peer.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/opening/entry_actions.h"

using namespace halvane;
using namespace halvane::test;

namespace {

// The fixture puts four small objects into the bucket and builds the controller over the transfer
// manager, the storage operations and a database in a temporary directory. A test hands entries to
// makeEntriesOffline, waits for the run and then looks at what it left in three places: database
// rows, transfer items and copies on disk. The entries are made by hand and not listed, so a key
// with no object behind it can be passed as well.
class OfflineFiles : public TransferPeerFixture<S3rverPeer>
{
protected:
    void SetUp() override
    {
        TransferPeerFixture::SetUp();
        database = OfflineFilesDatabase::open(makeTempDir(QStringLiteral("support")), QStringLiteral("store"));
        OfflineFilesController::Services services;
        services.transfers = &manager;
        services.operations = &operations;
        // The controller gets a callable, not the pointer itself, so it reads the database member
        // at the moment it asks.
        services.database = [this] { return database; };
        controller = std::make_unique<OfflineFilesController>(services);
        // The objects lie at three depths below work/. The one under docs/empty has no bytes, and
        // the first test expects no row for it or for its folder.
        for (const auto &[key, body] : std::initializer_list<std::pair<QString, QByteArray>> {
                 { QStringLiteral("work/a.txt"), "a" }, { QStringLiteral("work/docs/b.txt"), "bb" },
                 { QStringLiteral("work/docs/deep/c.txt"), "ccc" }, { QStringLiteral("work/docs/empty/.blank"), "" } })
            directClient().putObject(bucket, key, body);
    }

    // The name is the last non-empty part of the key, so both "work/docs" and "work/docs/" would
    // give "docs". Without a parent argument the entry has no parent_id.
    FileEntryPtr entry(const QString &key, const QString &type, std::optional<QString> parent = std::nullopt)
    {
        FileEntry e;
        e.id = key;
        e.name = key.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
        e.filePath = key;
        e.type = type;
        e.parent_id = parent;
        return makeFileEntry(std::move(e));
    }

    // Members are destroyed in reverse order. The controller points to operations and reads
    // database through a callback, so it is declared after both and goes first.
    StorageOperations operations;
    std::shared_ptr<OfflineFilesDatabase> database;
    std::unique_ptr<OfflineFilesController> controller;
};

} // namespace

TEST_F(OfflineFiles, RowsAreRootedAtTheOpenFolderAndTheListingEntryIsUntouched)
{
    // Both entries carry "work" as parent, as they would in a listing of that folder. The rows
    // checked below must have other parents while this entry stays as it is.
    const FileEntryPtr file = entry(QStringLiteral("work/a.txt"), QStringLiteral("text"), QStringLiteral("work"));
    const FileEntryPtr folder = entry(QStringLiteral("work/docs"), QStringLiteral("folder"), QStringLiteral("work"));
    QFuture<void> run = controller->makeEntriesOffline({ file, folder }, QStringLiteral("work"));
    // waitFor tells only that the future ended. waitForFinished rethrows an exception stored in
    // it, so the next line is what proves that the run succeeded.
    ASSERT_TRUE(waitFor(run));
    ASSERT_NO_THROW(run.waitForFinished());

    EXPECT_EQ(file->parent_id, QStringLiteral("work")); // the listing's entry keeps its parent
    QStringList got;
    // The first query names no folders and the second names "docs". Together they must give five
    // rows, none of them twice.
    for (const auto &folders : { std::optional<QStringList>(), std::optional<QStringList>(QStringList { QStringLiteral("docs") }) }) {
        QFuture<EntryPage> page = database->queryEntriesPage(
            listingPageQuery(QStringLiteral("name"), QStringLiteral("asc"), 1, {}), std::nullopt, folders);
        ASSERT_TRUE(waitFor(page));
        // Each row is written as "id @parent type". An empty parent leaves nothing after the @, so
        // "docs @ folder" is a folder directly below the root.
        for (const EntryRow &row : page.result().entries)
            got.append(row.id + QStringLiteral(" @") + row.parentId + QStringLiteral(" ") + row.type);
    }
    // Sorting makes the comparison independent of the order in which the pages return their rows.
    got.sort();
    // Folder rows have ids relative to the open folder, so work/docs/deep becomes docs/deep, while
    // file rows keep the full object key. The chosen a.txt keeps the type "text" of its entry;
    // files found below the chosen folder get "file".
    EXPECT_EQ(got,
        (QStringList { QStringLiteral("docs @ folder"), QStringLiteral("docs/deep @docs folder"),
            QStringLiteral("work/a.txt @ text"),
            QStringLiteral("work/docs/b.txt @docs file"), QStringLiteral("work/docs/deep/c.txt @docs/deep file") }))
        << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(readFile(offlineCopyPath(*file, profile)), QByteArray("a"));
    // A file found inside a chosen folder has a transfer item of its own, under its full key.
    const auto b = itemOf(QStringLiteral("work/docs/b.txt"), FileTransferType::offline);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->status, TransferQueueStatus::completed);
    EXPECT_TRUE(controller->offlineKeys().contains(std::optional<QString>(QStringLiteral("work/docs/deep/c.txt"))));

    // One offline key among the chosen makes the selection offline; removal takes rows and keys.
    EXPECT_TRUE(controller->selectionIsOffline({ file, entry(QStringLiteral("work/new.txt"), QStringLiteral("text")) }, false));
    EXPECT_FALSE(controller->selectionIsOffline({ entry(QStringLiteral("work/new.txt"), QStringLiteral("text")) }, false));
    // Removal gets the listing's entry, whose parent is "work" although its row has an empty
    // parent. The key and the copy on disk must both be gone afterwards.
    ASSERT_TRUE(waitFor(controller->removeOfflineCopies({ file })));
    EXPECT_FALSE(controller->offlineKeys().contains(std::optional<QString>(QStringLiteral("work/a.txt"))));
    EXPECT_FALSE(QFile::exists(offlineCopyPath(*file, profile)));
}

TEST_F(OfflineFiles, AFailedDownloadStopsAndKeepsWhatWasRecorded)
{
    // The second key has no object, so its download fails. The third one exists, which makes its
    // absence from the result a proof that the run stopped at the failure and did not skip over
    // it.
    QFuture<void> run = controller->makeEntriesOffline(
        { entry(QStringLiteral("work/a.txt"), QStringLiteral("text")), entry(QStringLiteral("work/gone.txt"), QStringLiteral("text")),
            entry(QStringLiteral("work/docs/b.txt"), QStringLiteral("text")) },
        QStringLiteral("work"));
    ASSERT_TRUE(waitFor(run));
    // The failure reaches the caller as an exception from the future, so whoever starts a run has
    // to look at its result.
    EXPECT_ANY_THROW(run.waitForFinished());
    EXPECT_EQ(controller->offlineKeys(), (QList<std::optional<QString>> { QStringLiteral("work/a.txt") }));
}

TEST(RelativeToOpenFolder, Cases)
{
    // The open folder is cut off only at a slash: "workshop/x" begins with "work" but is not
    // inside it and stays whole. The open folder itself becomes the empty string, and so does "."
    // when no folder is open.
    EXPECT_EQ(relativeToOpenFolder(QStringLiteral("work/docs"), QStringLiteral("work")), QStringLiteral("docs"));
    EXPECT_EQ(relativeToOpenFolder(QStringLiteral("work"), QStringLiteral("work")), QString());
    EXPECT_EQ(relativeToOpenFolder(QStringLiteral("workshop/x"), QStringLiteral("work")), QStringLiteral("workshop/x"));
    EXPECT_EQ(relativeToOpenFolder(QStringLiteral("."), std::nullopt), QString());
    EXPECT_EQ(relativeToOpenFolder(QStringLiteral("a/b"), std::nullopt), QStringLiteral("a/b"));
}

TEST_F(OfflineFiles, TheActionMakesOfflineThenRemovesAndFolderUploadsLandBelowTheOpenFolder)
{
    QStringList toasts;
    EntryActionHooks hooks;
    hooks.showToast = [&](const QString &t) { toasts.append(t); };
    // The label of the action is recorded in brackets, and its callback is never run here.
    hooks.showToastWithAction = [&](const QString &t, const QString &action, std::function<void()>) {
        toasts.append(t + QStringLiteral(" [") + action + QStringLiteral("]"));
    };
    int cleared = 0;
    hooks.clearSelection = [&] { ++cleared; };
    const FileEntryList chosen { entry(QStringLiteral("work/a.txt"), QStringLiteral("text")) };
    // The same call is made twice with the same arguments. What differs is the controller's state:
    // with no offline key for the entry it makes the copy, and with the key present it removes it.
    ASSERT_TRUE(waitFor(toggleOfflineAction(*controller, chosen, { false, false, QStringLiteral("work") }, hooks)));
    EXPECT_EQ(controller->offlineKeys().size(), 1);
    ASSERT_TRUE(waitFor(toggleOfflineAction(*controller, chosen, { false, false, QStringLiteral("work") }, hooks)));
    EXPECT_TRUE(controller->offlineKeys().isEmpty());
    EXPECT_EQ(toasts,
        (QStringList { QStringLiteral("Making files offline. [Transfers]"), QStringLiteral("Files will no longer be available offline") }));
    // Of the two calls just one clears the selection.
    EXPECT_EQ(cleared, 1);

    const QString picked = makeTempDir(QStringLiteral("Holiday"));
    writeFile(picked + QStringLiteral("/p1.jpg"), "one");
    writeFile(picked + QStringLiteral("/inner/p2.jpg"), "two");
    QStringList synced;
    hooks.pickFolder = [&] { return std::optional<QString>(picked); };
    hooks.runSyncTasksAffectedByEntry = [&](const FileEntryPtr &folder) { synced.append(folder->id); };
    ASSERT_TRUE(waitFor(pickAndUploadFolder(manager, hooks, false, QStringLiteral("work"))));
    // The folder name in the keys is taken from the real directory, so the test reads it back
    // instead of relying on the name it asked for.
    const QString base = QFileInfo(picked).fileName();
    EXPECT_EQ(directClient().getObject(bucket, QStringLiteral("work/%1/inner/p2.jpg").arg(base)), QByteArray("two"));
    // The sync hook runs once for the uploaded folder, not once for each of its two files.
    EXPECT_EQ(synced, QStringList { QStringLiteral("work/") + base });
}
