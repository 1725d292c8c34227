// The transfer manager's bookkeeping on a fake clock: ids, statistics, texts, notifications,
// cancelling and retries.
#include "core/desktop/tray_progress.h"
#include "profiles/profile_state.h"
#include "support/fake_clock.h"
#include "transfers/describe_transfer_error.h"
#include "transfers/s3_put_object_upload.h"
#include "transfers/transfer_manager.h"
#include "transfers/transfer_notification.h"
#include "transfers/transfer_stats.h"
#include "transfers/upload_worker_channel.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QUnhandledException>

#include <gtest/gtest.h>

using namespace halvane;
using namespace std::chrono_literals;

namespace {

// The display name is the last part of the key. Only the download type gets the download
// direction; offline and zip items made here count as uploads in that field.
TransferItem makeItem(const QString &batch, const QString &key, TransferQueueStatus status,
    std::optional<qint64> total = std::nullopt, std::optional<qint64> done = std::nullopt,
    FileTransferType type = FileTransferType::upload)
{
    TransferItem item;
    item.batchId = batch;
    item.remoteKey = key;
    item.displayName = key.section(QLatin1Char('/'), -1);
    item.status = status;
    item.transferType = type;
    item.direction
        = type == FileTransferType::download ? TransferDirection::download : TransferDirection::upload;
    item.totalBytes = total;
    item.doneBytes = done;
    return item;
}

// The tests tell profiles apart by the bucket name; the other values are the same for all of them.
StorageProfile s3Profile(const QString &bucket)
{
    StorageProfile profile(
        bucket, QStringLiteral("key"), QStringLiteral("secret"), QStringLiteral("http://127.0.0.1:9"));
    return profile;
}

// The manager runs alone here, with no storage behind it: tests give it items whose status and
// byte counts are set by hand, then read back its queue, texts and signals. It gets references to
// the profiles and the clock, so both are declared before it and outlive it. Time moves only
// through clock.advance, which makes limits exact to the millisecond.
class TransferManagerTest : public ::testing::Test
{
protected:
    test::FakeClock clock { 1'000'000 };
    ProfileState profiles;
    TransferManager manager { profiles, clock };
};

} // namespace

TEST(TransferItemTest, IdIsSha256OfKeyZeroAndTypeName)
{
    const TransferItem item = makeItem("b", "a/b.txt", TransferQueueStatus::queued);
    // A SHA-256 hash has 32 bytes, written as 64 hex digits.
    EXPECT_EQ(transferItemId(item).size(), 64);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The length is given because the text holds a zero byte, at which a plain string would end: 7
    // bytes of key, 1 zero and 6 of "upload" make 14.
    hash.addData(QByteArrayView("a/b.txt\0upload", 14));
    EXPECT_EQ(transferItemId(item), QString::fromLatin1(hash.result().toHex()));
    TransferItem download = item;
    download.transferType = FileTransferType::download;
    EXPECT_NE(transferItemId(download), transferItemId(item));
    TransferItem otherBatch = item;
    otherBatch.batchId = "other";
    // The batch is not part of the id, so the same key uploaded again in another batch counts as
    // the same transfer.
    EXPECT_EQ(transferItemId(otherBatch), transferItemId(item));
}

TEST(TransferItemTest, FormatByteSizeUsesDecimalUnits)
{
    // Units go up in steps of 1000. Whole values have no decimals and others have two, so 1000
    // gives "1 KB" and 1500 gives "1.50 KB". PB is the last unit, which is why 5 * 10^18 becomes
    // "5000 PB". A negative number is formatted by its size with "- " in front.
    const QList<QPair<qint64, QString>> cases { { 0, "0 B" }, { 999, "999 B" }, { 1000, "1 KB" },
        { 1500, "1.50 KB" }, { 2500000, "2.50 MB" }, { 1000000000, "1 GB" }, { 1234567890123, "1.23 TB" },
        { 5000000000000000000, "5000 PB" }, { -1500, "- 1.50 KB" } };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(formatByteSize(n), text) << n;
}

TEST_F(TransferManagerTest, StatsCoverOnlyBatchesActiveWithinFifteenSeconds)
{
    // With no active batch there is no value at all, not a set of zeros.
    EXPECT_FALSE(manager.aggregateTransferStats());
    EXPECT_FALSE(manager.publishTransferProgressText());

    // This item is completed but reports only 400 of its 1000 bytes. Together with 500 from the
    // second one the sum is 1000 + 500 = 1500, not 900.
    manager.putTransfer(makeItem("b1", "one", TransferQueueStatus::completed, 1000, 400));
    manager.putTransfer(makeItem("b1", "two", TransferQueueStatus::inProgress, 3000, 500));
    // Putting items does not open the window in this test; the batch is marked as active here, and
    // the 15 seconds count from this moment.
    manager.noteBatchActivity("b1");
    std::optional<TransferStats> stats = manager.aggregateTransferStats();
    ASSERT_TRUE(stats);
    // A completed item counts its whole total.
    EXPECT_EQ(stats->doneBytes, 1500);
    EXPECT_EQ(stats->totalBytes, 4000);
    // The items were put with fixed counts and no time has passed, so there is nothing to work out
    // a speed from.
    EXPECT_FALSE(stats->bytesPerSecond);

    // The limit is inclusive: at exactly 15000 ms the batch still counts, and one millisecond
    // later it is gone.
    clock.advance(15000ms);
    EXPECT_TRUE(manager.aggregateTransferStats());
    clock.advance(1ms);
    EXPECT_FALSE(manager.aggregateTransferStats());
    EXPECT_TRUE(manager.activeBatchIds().isEmpty());
}

TEST_F(TransferManagerTest, ProgressTextHasPercentAndSpeedOnlyWhenKnown)
{
    QSignalSpy texts(&manager, &TransferManager::transferProgressTextChanged);
    // An item without a total adds 0 bytes to both sides. A percentage of 0 has no meaning, so the
    // text leaves it out, and the speed too.
    manager.putTransfer(makeItem("z", "nothing", TransferQueueStatus::queued));
    manager.noteBatchActivity("z");
    EXPECT_TRUE(manager.publishTransferProgressText());
    EXPECT_EQ(manager.transferProgressText(), QStringLiteral("0 B of 0 B"));

    TransferItem item = makeItem("b", "file", TransferQueueStatus::inProgress, 4000, 0);
    // The first update sets the starting point of 0 bytes. The second comes 1000 ms later with
    // 2000, which gives 2000 bytes per second, and 2000 of 4000 is 50%. The empty item in batch z
    // changes neither figure.
    manager.applyTransferUpdate(item, false, false);
    clock.advance(1000ms);
    item.doneBytes = 2000;
    manager.applyTransferUpdate(item, false, false);
    manager.publishTransferProgressText();
    EXPECT_EQ(manager.transferProgressText(), QStringLiteral("2 KB of 4 KB (50%) - 2 KB/s"));
    // At least the two texts checked above must have been signalled; the throttled ticks may add
    // more.
    EXPECT_GE(texts.count(), 2);
}

TEST_F(TransferManagerTest, ProgressNeverPassesTheTotal)
{
    // The item claims 250 of 100 bytes. The manager stores 100, so the fraction is 1.0 and not
    // 2.5.
    TransferItem item = makeItem("b", "file", TransferQueueStatus::inProgress, 100, 250);
    manager.applyTransferUpdate(item, false, false);
    const std::optional<TransferItem> stored = manager.activeTransfer(transferItemId(item));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->doneBytes, 100);
    EXPECT_DOUBLE_EQ(stored->progressFraction(), 1.0);
}

TEST_F(TransferManagerTest, SameKeyAndKindReplaceEachOther)
{
    manager.putTransfer(makeItem("b1", "k", TransferQueueStatus::error));
    manager.putTransfer(makeItem("b2", "k", TransferQueueStatus::completed));
    manager.putTransfer(
        makeItem("b2", "k", TransferQueueStatus::completed, {}, {}, FileTransferType::download));
    const QList<TransferItem> items = manager.activeTransfers();
    // Three puts leave two items. The uploads share an id, so the later one takes the place of the
    // first, while the download of the same key has an id of its own.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].batchId, QStringLiteral("b2"));
}

TEST_F(TransferManagerTest, CompletedUploadReachesListingWithOrWithoutSync)
{
    int syncRuns = 0;
    manager.setSyncHook([&](const FileEntryPtr &) { ++syncRuns; });
    int rewraps = 0;
    manager.setShareKeyRewrapHook([&] { ++rewraps; });
    FileEntryList published;
    QObject::connect(&manager, &TransferManager::entryPublished,
        [&](const FileEntryPtr &entry) { published.append(entry); });
    // With the first flag false the upload still reaches the listing, but the sync hook does not
    // run. The key has no slash and no extension, so the entry gets an empty parent and the type
    // "file".
    manager.applyTransferUpdate(makeItem("b", "README", TransferQueueStatus::completed, 5), false, false);
    // The extension is in capitals, and the type must still come out as "image".
    TransferItem photo = makeItem("b", "album/2024/b.JPG", TransferQueueStatus::completed, 5);
    photo.etag = QStringLiteral("e1");
    photo.localModifiedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    manager.applyTransferUpdate(photo, true, false);
    // The flag is true here too, yet a download neither publishes an entry nor starts a sync. This
    // is why two entries and one sync run are expected from three updates.
    manager.applyTransferUpdate(
        makeItem("b", "c.txt", TransferQueueStatus::completed, 5, {}, FileTransferType::download), true,
        false);
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(syncRuns, 1);
    // Every completed transfer, downloads too, asks for the re-wrap.
    EXPECT_EQ(rewraps, 3);
    EXPECT_EQ(published[0]->parent_id, QString());
    EXPECT_EQ(published[0]->type, QStringLiteral("file"));
    const FileEntry &entry = *published[1];
    EXPECT_EQ(entry.id, QStringLiteral("album/2024/b.JPG"));
    EXPECT_EQ(entry.name, QStringLiteral("b.JPG"));
    EXPECT_EQ(entry.parent_id, QStringLiteral("album/2024"));
    EXPECT_EQ(entry.type, QStringLiteral("image"));
    EXPECT_EQ(entry.file_size, 5);
    EXPECT_EQ(entry.etag, QStringLiteral("e1"));
    // The entry takes over the modification time of the local file, not the time of the upload.
    EXPECT_EQ(entry.updated_at, photo.localModifiedAt);
}

TEST(TransferNotificationTest, TitlesAndBodies)
{
    const TransferItem running = makeItem("b", "photo.jpg", TransferQueueStatus::inProgress, 2000, 1000);
    // The list is the whole batch of the item. With a single file the title names it, and 1000 of
    // 2000 bytes give 50%.
    std::optional<TransferNotificationText> text = transferNotificationText(running, { running }, 0, 1000);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->title, QStringLiteral("Uploading photo.jpg"));
    EXPECT_EQ(text->body, QStringLiteral("1 KB of 2 KB (50%) - 1 KB/s"));

    const TransferItem done = makeItem("b", "photo.jpg", TransferQueueStatus::completed, 2000, 2000);
    text = transferNotificationText(done, { done }, std::nullopt, 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->title, QStringLiteral("Uploaded photo.jpg"));
    // A finished transfer has no body, since there is no progress left to show.
    EXPECT_FALSE(text->body);

    const QList<TransferItem> three { done, makeItem("b", "x", TransferQueueStatus::error),
        makeItem("b", "y", TransferQueueStatus::completed) };
    // The item passed in has completed, but another one in the batch failed. The title therefore
    // reports the batch: 1 failure among 3 items.
    text = transferNotificationText(three[2], three, std::nullopt, 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->title, QStringLiteral("Could not upload 1 out of 3 files"));

    const TransferItem offline
        = makeItem("o", "doc", TransferQueueStatus::error, {}, {}, FileTransferType::offline);
    // A single failed file is counted as well and not named, and the verb follows the transfer
    // type.
    EXPECT_EQ(transferNotificationText(offline, { offline }, std::nullopt, 0)->title,
        QStringLiteral("Could not offline 1 out of 1 files"));
    const TransferItem zip
        = makeItem("z", "a.zip", TransferQueueStatus::completed, {}, {}, FileTransferType::zip);
    // Zip items give neither a text nor an id, so callers must be ready for both to be empty.
    EXPECT_FALSE(transferNotificationText(zip, { zip }, std::nullopt, 0));
    EXPECT_FALSE(transferNotificationId(FileTransferType::zip));

    // Each of these types has its own fixed id, and the test holds the exact numbers in place.
    const QList<QPair<FileTransferType, int>> ids { { FileTransferType::download, 59658458 },
        { FileTransferType::upload, 19648471 }, { FileTransferType::backup, 19648571 },
        { FileTransferType::offline, 193148874 } };
    for (const auto &[type, id] : ids)
        EXPECT_EQ(transferNotificationId(type), id);

    // One running and one queued item both count, so the title gives a number instead of a name.
    const QList<TransferItem> two { makeItem("b", "a", TransferQueueStatus::inProgress, 10, 5),
        makeItem("b", "c", TransferQueueStatus::queued, 10) };
    EXPECT_EQ(
        transferNotificationText(two[0], two, std::nullopt, 0)->title, QStringLiteral("Uploading 2 files"));
}

TEST_F(TransferManagerTest, CancelReachesQueuedWaitingAndRunningItems)
{
    // Queued, beyond any fixed window of the queue.
    for (int i = 0; i < 8; ++i)
        manager.enqueue(makeItem("b", QStringLiteral("q%1").arg(i), TransferQueueStatus::queued));
    // The last of the eight is taken, so the cancel has to search the whole queue.
    const TransferItem seventh = manager.queue().at(7);
    manager.cancelTransfer(seventh);
    // The item leaves the queue but stays among the active transfers, where its status tells that
    // it was cancelled.
    EXPECT_EQ(manager.queue().size(), 7);
    EXPECT_EQ(manager.activeTransfer(transferItemId(seventh))->status, TransferQueueStatus::canceled);
    // The variable is a copy made before the cancel. It sees the cancel because the cancellation
    // is reached through a pointer that the copies share.
    EXPECT_TRUE(seventh.cancellation->isCancelled());

    // Waiting for a worker: ends at once and its cancel handle fires.
    std::optional<TransferItem> waiting = manager.takeNextQueuedUpload();
    ASSERT_TRUE(waiting);
    // Taking an upload from the queue moves it from queued to waiting; it is not yet in progress.
    EXPECT_EQ(waiting->status, TransferQueueStatus::waiting);
    manager.cancelTransfer(*waiting);
    EXPECT_EQ(manager.activeTransfer(transferItemId(*waiting))->status, TransferQueueStatus::canceled);
    EXPECT_TRUE(waiting->cancellation->isCancelled());

    // Running: "cancel" goes down its worker channel.
    TransferItem running = makeItem("b", "run", TransferQueueStatus::inProgress);
    const CancelToken workerToken;
    // The channel is built from the token, so a cancel sent through it can be seen on the token
    // that the test kept.
    running.workerChannel = std::make_shared<UploadWorkerChannel>(workerToken);
    manager.putTransfer(running);
    manager.cancelTransfer(running);
    EXPECT_TRUE(workerToken.isCancelled());

    // Six items are still queued here: eight, less the one cancelled and the one taken.
    manager.cancelAllTransfers();
    EXPECT_TRUE(manager.queue().isEmpty());
    EXPECT_TRUE(manager.transfersWithStatuses({ TransferQueueStatus::queued, TransferQueueStatus::waiting })
                    .isEmpty());
}

TEST_F(TransferManagerTest, OneKeyHasOneRunningUpload)
{
    manager.enqueue(makeItem("b1", "same", TransferQueueStatus::queued));
    manager.enqueue(makeItem("b2", "same", TransferQueueStatus::queued));
    manager.enqueue(makeItem("b2", "other", TransferQueueStatus::queued));
    const std::optional<TransferItem> first = manager.takeNextQueuedUpload();
    // The next in line has the same key as the running upload, so it is passed over and the one
    // behind it is taken.
    const std::optional<TransferItem> second = manager.takeNextQueuedUpload();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->remoteKey, QStringLiteral("other"));
    // One item is still queued, but its key is in use. No value means that nothing can start now,
    // not that the queue is empty.
    EXPECT_FALSE(manager.takeNextQueuedUpload());
    // The key stays taken until it is released. Without this call the upload from batch b2 would
    // never start.
    manager.releaseUploadKey(*first);
    const std::optional<TransferItem> third = manager.takeNextQueuedUpload();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->batchId, QStringLiteral("b2"));
}

TEST_F(TransferManagerTest, RetryGoesToTheItemsOwnProfileOrIsRefused)
{
    const StorageProfile a = s3Profile("bucket-a");
    const StorageProfile b = s3Profile("bucket-b");
    // The current profile is b, while the failed item belongs to a. Both exist, so the retry can
    // find the item's own.
    profiles.setProfilesAndCurrent({ a, b }, b);
    TransferItem failed = makeItem("b", "k", TransferQueueStatus::error);
    failed.profile = a;
    // No value means that the retry was accepted. The queued item must keep bucket-a; using the
    // current profile would send the file to the wrong bucket.
    EXPECT_FALSE(manager.requeueUploadForRetry(failed));
    ASSERT_EQ(manager.queue().size(), 1);
    EXPECT_EQ(manager.queue().first().profile->bucketName, QStringLiteral("bucket-a"));

    // Profile a is gone now. The retry returns a message, and the queue still holds just the one
    // item from before.
    profiles.setProfilesAndCurrent({ b }, b);
    TransferItem again = makeItem("b", "k2", TransferQueueStatus::error);
    again.profile = a;
    const std::optional<QString> refusal = manager.requeueUploadForRetry(again);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, QStringLiteral("The connection of this upload no longer exists"));
    EXPECT_EQ(manager.queue().size(), 1);
}

TEST_F(TransferManagerTest, ChangeNotificationsAreThrottled)
{
    QSignalSpy changes(&manager, &TransferManager::changed);
    TransferItem item = makeItem("b", "f", TransferQueueStatus::inProgress, 100, 0);
    // Ten updates, 10 ms apart, take 100 ms in all, and no signal is sent in that time.
    for (int i = 0; i < 10; ++i) {
        item.doneBytes = i;
        manager.applyTransferUpdate(item, false, false);
        clock.advance(10ms);
    }
    EXPECT_EQ(changes.count(), 0);
    // At 450 ms the ten updates have led to exactly one signal, sent by a timer and not by a
    // further update.
    clock.advance(350ms);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(TransferManagerTest, IdleTickClearsTextsAfterTenSeconds)
{
    QSignalSpy busy(&manager.trayProgress(), &TrayProgress::iconStateChanged);
    manager.putTransfer(makeItem("b", "f", TransferQueueStatus::inProgress, 10, 1));
    manager.noteBatchActivity("b");
    manager.showTransfersPanel();
    // The tick that updates the tray icon runs on the fake clock, so the busy state appears only
    // after this step.
    clock.advance(500ms);
    ASSERT_FALSE(busy.isEmpty());
    EXPECT_TRUE(busy.last().at(0).toBool());
    EXPECT_FALSE(manager.transferProgressText().isEmpty());

    // The batch was last active 15500 ms ago and has left the 15-second window, so the icon is no
    // longer busy although the item is still in progress.
    clock.advance(15000ms);
    EXPECT_FALSE(busy.last().at(0).toBool());
    // After ten more idle seconds the text is emptied and the tick stops itself.
    clock.advance(10000ms);
    EXPECT_TRUE(manager.transferProgressText().isEmpty());
    EXPECT_FALSE(manager.isStatusTickRunning());
}

TEST(DescribeTransferErrorTest, UserTextsOfFailures)
{
    StorageProfile hosted = s3Profile(QStringLiteral("b"));
    // This field is the only difference between the two profiles, so it alone decides which notice
    // a 403 gets.
    hosted.managedUserId = QStringLiteral("user");
    const StorageProfile external = s3Profile(QStringLiteral("b"));
    struct Case
    {
        std::exception_ptr failure;
        std::optional<StorageProfile> profile;
        QString message;
        std::optional<QString> notice;
    };
    // A cancel gives one text whether it comes as its own type, as an HTTP error or wrapped by the
    // thread pool. The status 403 keeps its message for both profiles and differs only in the
    // notice. Leading "Exception: Error: " is cut off, which leaves "disk full".
    const QList<Case> cases {
        { std::make_exception_ptr(TransferCancelledError()), std::nullopt, "Download cancelled", std::nullopt },
        { std::make_exception_ptr(HttpError(HttpError::Kind::Cancelled, "aborted")), std::nullopt,
            "Download cancelled", std::nullopt },
        { std::make_exception_ptr(HttpError(HttpError::Kind::Network, "Connection closed while receiving data: x")),
            std::nullopt, "Download connection closed", std::nullopt },
        { std::make_exception_ptr(StorageOperationError("Error status code: 403")), hosted, "Forbidden 403",
            QStringLiteral("API quota exceeded. Limit will reset at 00:00 UTC.") },
        { std::make_exception_ptr(StorageOperationError("Error status code: 403")), external, "Forbidden 403",
            QStringLiteral("HTTP 403 Forbidden") },
        { std::make_exception_ptr(StorageOperationError("Exception: Error: disk full")), std::nullopt, "disk full",
            std::nullopt },
        // What a worker threw arrives wrapped by the thread pool.
        { std::make_exception_ptr(QUnhandledException(std::make_exception_ptr(TransferCancelledError()))),
            std::nullopt, "Download cancelled", std::nullopt },
    };
    for (const Case &c : cases) {
        const TransferErrorText text = describeTransferError(c.failure, c.profile);
        EXPECT_EQ(text.message, c.message);
        // Most cases expect no notice, so an unwanted one fails here just as a missing one does.
        EXPECT_EQ(text.notice, c.notice) << c.message.toStdString();
    }
}
