// Rows of entries kept offline, against s3rver: the copy is made through the real offline
// controller, the rows of a folder page show the offline icon (and the grid tile its badge), the
// offline page keeps only the gap.
#include "../../transfers/transfer_peer_fixture.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/operations/storage_operations.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/entry_item_delegate.h"
#include "shell/filebrowser/ui/entry_listing_view.h"
#include "storage/offline_files_database.h"
#include "support/s3rver_peer.h"
#include "transfers/offline/offline_files_controller.h"

#include <QSignalSpy>

using namespace halvane;
using namespace halvane::test;

namespace {

class EntryRowsOffline : public TransferPeerFixture<S3rverPeer>
{
protected:
    void SetUp() override
    {
        TransferPeerFixture::SetUp();
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        database
            = OfflineFilesDatabase::open(makeTempDir(QStringLiteral("support")), QStringLiteral("store"));
        OfflineFilesController::Services services;
        services.transfers = &manager;
        services.operations = &operations;
        services.database = [this] { return database; };
        controller = std::make_unique<OfflineFilesController>(services);
        directClient().putObject(bucket, QStringLiteral("work/notes.txt"), "kept");
        directClient().putObject(bucket, QStringLiteral("work/other.txt"), "not kept");
    }
    void TearDown() override { ProfileState::instance().setProfilesAndCurrent({}, std::nullopt); }

    StorageOperations operations;
    std::shared_ptr<OfflineFilesDatabase> database;
    std::unique_ptr<OfflineFilesController> controller;
};

TEST_F(EntryRowsOffline, FolderRowsShowTheOfflineIconAndOfflinePagesOnlyTheGap)
{
    const auto kept = newFileEntry(QStringLiteral("work/notes.txt"), QStringLiteral("work/notes.txt"), false);
    const auto other
        = newFileEntry(QStringLiteral("work/other.txt"), QStringLiteral("work/other.txt"), false);
    auto folder = std::make_shared<FolderPageSource>(
        newFileEntry(QStringLiteral("work/"), QStringLiteral("work/"), true));
    folder->visibleEntries = { kept, other };
    EntryListModel rows(nullptr, folder);
    rows.setOfflineFiles(controller.get());
    EXPECT_FALSE(rows.index(0).data(EntryListModel::OfflineBadgeRole).toBool());

    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(waitFor(controller->makeEntriesOffline({ kept }, QStringLiteral("work"))));
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(rows.index(0).data(EntryListModel::OfflineBadgeRole).toBool());
    EXPECT_TRUE(rows.index(0).data(EntryListModel::OfflineCopyRole).toBool());
    EXPECT_FALSE(rows.index(1).data(EntryListModel::OfflineBadgeRole).toBool());

    auto offline = std::make_shared<OfflineFolderPageSource>(
        newFileEntry(QStringLiteral("work/"), QStringLiteral("work/"), true));
    offline->visibleEntries = { kept };
    EntryListModel offlineRows(nullptr, offline);
    offlineRows.setOfflineFiles(controller.get());
    EXPECT_FALSE(offlineRows.index(0).data(EntryListModel::OfflineBadgeRole).toBool());
    EXPECT_TRUE(offlineRows.index(0).data(EntryListModel::OfflineCopyRole).toBool());

    // The grid draws the badge on the kept entry's tile only: a dark disc over the light tile.
    EntryListingView view(&rows);
    view.setLayoutMode(FileListMode::grid, 660);
    view.resize(660, 400);
    view.show();
    QTest::qWait(0);
    const QImage shot = view.viewport()->grab().toImage();
    const auto badgeShade = [&](int row) {
        const QRect badge = EntryItemDelegate::offlineBadgeRect(view.visualRect(rows.index(row)));
        return shot.pixelColor(QPoint(badge.left() + 3, badge.center().y()) * shot.devicePixelRatio())
            .lightness();
    };
    EXPECT_LT(badgeShade(0) + 40, badgeShade(1)) << badgeShade(0) << " vs " << badgeShade(1);

    ASSERT_TRUE(waitFor(controller->removeOfflineCopies({ kept })));
    EXPECT_FALSE(rows.index(0).data(EntryListModel::OfflineBadgeRole).toBool());
}

// The app's own context: the copy made through its offline controller is what its offline page lists.
TEST_F(EntryRowsOffline, TheAppsOfflinePageListsTheCopiesOfItsController)
{
    FileBrowserContext &context = FileBrowserContext::ensure();
    FileBrowserContext::attachTransfers(&manager);
    ASSERT_NE(context.offlineFiles, nullptr);
    const auto kept = newFileEntry(QStringLiteral("work/notes.txt"), QStringLiteral("work/notes.txt"), false);
    ASSERT_TRUE(waitFor(context.offlineFiles->makeEntriesOffline({ kept }, QStringLiteral("work"))));

    auto page = std::make_shared<OfflinePageSource>();
    ASSERT_TRUE(waitFor(context.browser->startBrowsing(page)));
    ASSERT_FALSE(context.browser->lastError().has_value())
        << context.browser->lastError()->message().value_or(QString()).toStdString();
    QStringList names;
    for (const auto &entry : page->visibleEntries)
        names << entry->displayName();
    // A file kept from inside a folder sits at the offline root.
    EXPECT_EQ(names, QStringList { QStringLiteral("notes.txt") });
    // ... and stays out of the cached contents of the bucket's folders.
    EXPECT_FALSE(context.browser->folderCache().find(QString(), kept->id));
    EXPECT_FALSE(context.browser->folderCache().find(QStringLiteral("work"), kept->id));
}

} // namespace
