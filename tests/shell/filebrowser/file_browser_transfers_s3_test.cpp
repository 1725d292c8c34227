// The file-browser page with the run's transfer manager against s3rver: files and a folder
// dropped on the page upload (checked with awscli), their rows appear in the listing and in the
// transfers panel, and downloads (to a file, and behind the fetch card) land byte-equal.
#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/operations/storage_operations.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_store.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/filebrowser/ui/file_browser_transfers.h"
#include "shell/filebrowser/ui/file_fetch_progress_card.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "support/aws_cli.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"
#include "transfers/download_entry.h"
#include "transfers/opening/fetch_for_opening.h"
#include "transfers/transfer_manager.h"
#include "transfers/transfers_panel_state.h"
#include "transfers/ui/transfer_item_delegate.h"
#include "transfers/ui/transfer_list_model.h"
#include "transfers/ui/transfers_panel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace halvane {
namespace {

using test::S3rverPeer;

// Gives byte i the value (i * 31 + seed * 7) % 251, so a size and seed yield the same bytes on
// each run. With seed 1 the bytes begin 7, 38, 69; with seed 2 they begin 14, 45, 76, so a mix-up
// between two of the test files shows in a comparison.
QByteArray pattern(qsizetype size, int seed)
{
    // The buffer starts uninitialized because the loop writes each index from 0 to size - 1 before
    // the array is returned.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7) % 251);
    return bytes;
}

// Builds the text the long waits print when they time out: one line per transfer with its key,
// status and error. An item without an error ends in an empty string.
QString describe(const QList<TransferItem> &items)
{
    QStringList lines;
    for (const TransferItem &item : items)
        lines << item.remoteKey + QStringLiteral(": ") + enumToName(item.status) + QStringLiteral(" ")
                + item.error.value_or(QString());
    return lines.join(QLatin1Char('\n'));
}

// Gives each test its own bucket, settings, controller and transfer manager. SetUp stops short of
// creating the page, so a test must assign it before calling listed(), which reads its model
// without a null check.
class FileBrowserTransfersS3Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        peer = &S3rverPeer::shared();
        bucket = peer->createUniqueBucket(QStringLiteral("drop"));
        // The endpoint is parsed so that host and port can also be set separately on the profile;
        // port(80) gives 80 when the URL names no port.
        const QUrl endpoint(peer->endpoint());
        StorageProfile profile(bucket, peer->accessKey(), peer->secretKey(), peer->endpoint());
        profile.host = endpoint.host();
        profile.port = endpoint.port(80);
        profile.useSSL = false;
        profile.region = peer->region();
        // The profile becomes current before the controller and the transfer manager are built.
        // The manager is constructed from this same ProfileState.
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        settings = std::make_unique<AppSettings>();
        settings->loadAppSettings(
            PreferencesStore::open(dir.filePath(QStringLiteral("shared_preferences.json"))));
        AppSettings::setInstance(settings.get());
        browser = std::make_unique<BrowserController>(BrowserServices { .storageOperations = &operations });
        clipboard = std::make_unique<EntryClipboard>(browser.get());
        browser->setClipboard(clipboard.get());
        manager = std::make_unique<TransferManager>(ProfileState::instance());
        // Ties this manager to this controller before a page exists. The services filled in on the
        // next line are what both tests hand to the page's constructor.
        installFileBrowserTransfers(*manager, *browser);
        addTransferServices(pageServices, *manager);
        window.resize(1100, 800);
        toasts = new ToastHost(&window);
        window.show();
        (void)showLoadingOverlay({ .context = &window });
        // The show and hide pair names the test window as the overlay's context. The fetch card is
        // later shown with an entry and a cancel callback but no window.
        hideLoadingOverlay();
    }

    void TearDown() override
    {
        // The page goes first, while the controller, clipboard and manager it was built with are
        // still alive. Deleting it also takes it out of the window's children, so the window does
        // not delete it again. If the test ended before making a page, this deletes a null
        // pointer, which does nothing.
        delete page;
        // A listing may still be running when the test body ends. The event loop turns until it is
        // done, and then the manager is released.
        while (browser->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        manager.reset();
        // The global settings pointer is cleared here because the settings object dies with the
        // fixture, right after this method.
        AppSettings::setInstance(nullptr);
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }

    // Asks the server through awscli instead of the app, so the uploads are checked independently
    // of what the page believes. Sorting lets tests compare with a fixed list whatever order the
    // reply has. A reply without "Contents" gives an empty list.
    QStringList storedKeys() const
    {
        const test::ProcessResult listed
            = test::runAws(*peer, { "s3api", "list-objects-v2", "--bucket", bucket, "--output", "json" });
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        QStringList keys;
        for (const QJsonValue &object :
            QJsonDocument::fromJson(listed.out).object().value("Contents").toArray())
            keys.append(object.toObject().value("Key").toString());
        keys.sort();
        return keys;
    }

    // Scans the model from the top at each call and returns the first entry with that display
    // name, or null if there is none. Tests check the result before dereferencing it, or rely on
    // an earlier check of the same name.
    FileEntryPtr listed(const QString &name) const
    {
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            const FileEntryPtr entry = page->model()->entryAt(row);
            if (entry && entry->displayName() == name)
                return entry;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the order here matters: the window goes before
    // the services, the clipboard before the controller it points to, and the controller before
    // the storage operations it was given.
    QTemporaryDir dir;
    S3rverPeer *peer = nullptr;
    QString bucket;
    std::unique_ptr<AppSettings> settings;
    StorageOperations operations;
    std::unique_ptr<BrowserController> browser;
    std::unique_ptr<EntryClipboard> clipboard;
    std::unique_ptr<TransferManager> manager;
    FileBrowserPageServices pageServices;
    QWidget window;
    ToastHost *toasts = nullptr;
    // Also a child of the window, but TearDown deletes it explicitly to control when it goes.
    FileBrowserPage *page = nullptr;
};

TEST_F(FileBrowserTransfersS3Test, DroppedFilesAndFolderUploadListAndDownloadBack)
{
    page = new FileBrowserPage(
        std::make_shared<RootPageSource>(), browser.get(), clipboard.get(), pageServices, &window);
    page->resize(window.size());
    page->show();
    page->startBrowsing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->isLoading(); }, 30000));
    // The bucket is new, so zero rows is the baseline that the later count of three is measured
    // against.
    EXPECT_EQ(page->model()->rowCount(), 0);
    auto *panel = qobject_cast<TransfersPanel *>(page->transfersPanel());
    ASSERT_TRUE(panel);
    EXPECT_FALSE(TransfersPanelState::instance().isOpen());
    EXPECT_FALSE(panel->isVisible());

    // The local tree has two loose files and a folder with one file directly inside and one a
    // level deeper, so the drop has to walk subfolders too.
    const QString local = test::makeTempDir(QStringLiteral("local"));
    const QByteArray notes = "meeting notes\n";
    const QByteArray big = pattern(300000, 1);
    const QByteArray photo = pattern(20001, 2);
    const QByteArray nested = pattern(12, 3);
    test::writeFile(local + "/notes.txt", notes);
    test::writeFile(local + "/big.bin", big);
    test::writeFile(local + "/album/photo.jpg", photo);
    test::writeFile(local + "/album/2026/deep.txt", nested);

    QMimeData mime;
    // Three URLs are dropped but four uploads follow: two loose files plus the two files found
    // under album.
    mime.setUrls({ QUrl::fromLocalFile(local + "/notes.txt"), QUrl::fromLocalFile(local + "/big.bin"),
        QUrl::fromLocalFile(local + "/album") });
    QDragEnterEvent enter(QPoint(200, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &enter);
    // sendEvent returns after the page has handled the event, so the acceptance can be read at
    // once. The drop below makes sense only if the page took the drag.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(200, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager->transfersWithStatuses({ TransferQueueStatus::completed }).size() == 4; },
        60000))
        << describe(manager->activeTransfers()).toStdString();
    // A dropped folder keeps its own name as the key prefix, while the temporary directory above
    // it does not appear: album/2026/deep.txt is stored under exactly that key.
    EXPECT_EQ(
        storedKeys(), QStringList({ "album/2026/deep.txt", "album/photo.jpg", "big.bin", "notes.txt" }));
    // The target "-" makes awscli write the object to standard output, so the captured output is
    // the object's content.
    const test::ProcessResult stored
        = test::runAws(*peer, { "s3", "cp", "s3://" + bucket + "/album/photo.jpg", "-" });
    EXPECT_EQ(stored.out, photo);

    // The listing shows the files and the new folder; the panel, opened by the drop, the four rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model()->rowCount() == 3; }, 5000));
    // The two objects under album/ collapse into one folder row, which is why four stored objects
    // give three rows.
    EXPECT_TRUE(listed("album") && listed("album")->isFolder());
    ASSERT_TRUE(listed("big.bin"));
    EXPECT_EQ(listed("big.bin")->file_size, big.size());
    EXPECT_TRUE(listed("notes.txt"));
    EXPECT_TRUE(TransfersPanelState::instance().isOpen());
    // Over the listing, at the bottom of the page's body, once the opening has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->sheetHeight() == 255; }, 5000));
    // QRect::bottom() is top + height - 1, so a panel that touches the lower edge of its parent
    // ends at the parent's height minus one.
    EXPECT_EQ(panel->geometry().bottom(), panel->parentWidget()->height() - 1);
    EXPECT_EQ(panel->width(), page->width());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->model()->rowCount() == 4; }, 5000));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(panel->model()->index(row).data(TransferListModel::StatusRole).toString(), "DONE");

    // Opening a folder closes the panel.
    page->openEntryFromTile(listed("album"));
    EXPECT_FALSE(TransfersPanelState::instance().isOpen());

    // A download from the listing lands byte-equal and gets its own row.
    const QString target = test::makeTempDir(QStringLiteral("downloads")) + "/big.bin";
    DownloadToFileOptions options;
    options.targetPath = target;
    options.batchId = QStringLiteral("downloadbatch");
    // The source comes from this page's model even though album has just been opened, so this step
    // relies on the root rows still being there.
    const QFuture<void> download
        = downloadEntryToFile(*manager, downloadSourceOf(*listed("big.bin")), options);
    // A future that failed also counts as finished. The byte comparison on the next line is what
    // proves the download worked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return download.isFinished(); }, 60000));
    EXPECT_EQ(test::readFile(target), big);
    // Lets queued updates reach the panel's model before its rows are scanned.
    QCoreApplication::processEvents();
    bool downloadRow = false;
    for (int row = 0; row < panel->model()->rowCount(); ++row) {
        const QModelIndex index = panel->model()->index(row);
        // The direction has to be part of the match: big.bin was uploaded earlier, so name and
        // "DONE" alone could match its upload row. The |= keeps a hit from any row, so the
        // download's position does not matter.
        downloadRow |= index.data(TransferListModel::DirectionRole) == "Download"
            && index.data(Qt::DisplayRole) == "big.bin"
            && index.data(TransferListModel::StatusRole) == "DONE";
    }
    EXPECT_TRUE(downloadRow);

    // Fetched for a preview: behind the fetch card, into memory, with no row of its own.
    const int rowsBefore = panel->model()->rowCount();
    // Collects the byte counts passed to the card, to show that progress reached it and not just
    // the finished result.
    QList<qint64> shownProgress;
    const QFuture<QByteArray> fetched = downloadEntryForOpening(
        *manager, *listed("big.bin"), QString(), [&](const FileEntry &entry, std::function<void()> cancel) {
            OpenFetchCard card = showFileFetchProgressCard(entry, std::move(cancel));
            EXPECT_TRUE(
                currentLoadingOverlay() && currentLoadingOverlay()->findChild<FileFetchProgressCard *>());
            // The card's own callback is copied before it is replaced. The wrapper records the
            // count and then calls this copy, so the real card still updates.
            const auto show = card.progress;
            card.progress = [&shownProgress, show](qint64 bytes) {
                shownProgress.append(bytes);
                show(bytes);
            };
            return card;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched.isFinished(); }, 60000));
    EXPECT_EQ(fetched.result(), big);
    EXPECT_FALSE(shownProgress.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([] { return !loadingOverlayShown(); }, 5000));
    // Forces one more refresh of the panel, so a row wrongly made for the preview fetch would be
    // counted on the next line.
    manager->notifyTransfersChanged();
    EXPECT_EQ(panel->model()->rowCount(), rowsBefore);
}

TEST_F(FileBrowserTransfersS3Test, RetryOfAFailedUploadStoresIt)
{
    page = new FileBrowserPage(
        std::make_shared<RootPageSource>(), browser.get(), clipboard.get(), pageServices, &window);
    page->resize(window.size());
    page->show();
    auto *panel = qobject_cast<TransfersPanel *>(page->transfersPanel());
    ASSERT_TRUE(panel);
    const QString path = test::makeTempDir(QStringLiteral("retry")) + "/report.txt";
    test::writeFile(path, "second try\n");
    // The failed upload is put together by hand and placed in the manager, so the test needs no
    // real connection failure. The local file does exist, because the retry reads it.
    TransferItem failed;
    failed.batchId = QStringLiteral("firstbatch12");
    failed.localPath = path;
    failed.remoteKey = QStringLiteral("reports/report.txt");
    failed.displayName = QStringLiteral("reports/report.txt");
    failed.status = TransferQueueStatus::error;
    // The panel shows this without the leading "Exception: ", as the ErrorRole check below
    // expects.
    failed.error = QStringLiteral("Exception: Connection refused");
    // Matches the file written above: "second try" is 10 bytes and the newline makes 11.
    failed.totalBytes = 11;
    failed.createdAt = QDateTime::currentDateTimeUtc();
    failed.profile = ProfileState::instance().current();
    manager->putTransfer(failed);
    manager->notifyTransfersChanged();
    ASSERT_EQ(panel->model()->rowCount(), 1);
    EXPECT_EQ(panel->model()->index(0).data(TransferListModel::ErrorRole).toString(), "Connection refused");

    // Row 0 is the failed item, the single row asserted above.
    panel->runRowAction(0, TransferRowAction::retry);
    EXPECT_TRUE(TransfersPanelState::instance().isOpen());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager->transfersWithStatuses({ TransferQueueStatus::completed }).size() == 1; },
        60000))
        << describe(manager->activeTransfers()).toStdString();
    // The old id "firstbatch12" also has 12 characters, so the length alone would not show that
    // the retry got a new batch; the next line compares the ids themselves.
    EXPECT_EQ(manager->activeTransfers().first().batchId.size(), 12);
    EXPECT_NE(manager->activeTransfers().first().batchId, failed.batchId);
    EXPECT_EQ(storedKeys(), QStringList { "reports/report.txt" });
    QCoreApplication::processEvents();
    // Still one row: the retry takes the place of the failed item instead of being listed beside
    // it.
    ASSERT_EQ(panel->model()->rowCount(), 1);
    EXPECT_EQ(panel->model()->index(0).data(TransferListModel::StatusRole).toString(), "DONE");
}

} // namespace
} // namespace halvane
