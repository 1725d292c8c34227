// The trash and recent pages and the trash clean-up over Swift's S3 layer with versioning on.
#include "shell/search/trash_cleanup.h"
#include "shell/search/ui/cleanup_trash_dialog.h"
#include "shell/search/ui/entry_collection_page.h"

#include "browser/browser_controller.h"
#include "browser/browser_test_util.h"
#include "browser/entry_clipboard.h"
#include "browser/listings/s3_version_listings.h"
#include "profiles/profile_state.h"
#include "s3/requests/s3_client.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/search/search_test_util.h"
#include "support/fault_proxy.h"
#include "support/swift_peer.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace halvane {
namespace {

using test::waitUntil;

class CollectionPagesTest : public test::VersionedSwiftBucketTest
{
protected:
    CollectionPagesTest()
        : VersionedSwiftBucketTest(QStringLiteral("trash"))
    { }
    void SetUp() override
    {
        VersionedSwiftBucketTest::SetUp();
        useProfile(profile);
        window.resize(1000, 700);
        toasts = new ToastHost(&window);
        window.show();
    }
    void TearDown() override
    {
        delete page;
        if (browser)
            waitUntil([&] { return !browser->isLoading(); });
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }

    void useProfile(const StorageProfile &chosen)
    {
        profile = chosen;
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        const StorageProfile fixed = profile;
        browser = std::make_unique<BrowserController>(
            BrowserServices { &operations, nullptr, nullptr, {}, [] { return true; }, [fixed] { return fixed; } });
        clipboard = std::make_unique<EntryClipboard>(browser.get());
    }
    // Two trashed keys (one with two versions), one live key, and a delete marker of a key that
    // never had a version.
    void fillBucket()
    {
        client().putObject(bucket, QStringLiteral("t/back.txt"), "1");
        client().putObject(bucket, QStringLiteral("t/back.txt"), "22");
        client().putObject(bucket, QStringLiteral("gone.txt"), "g");
        client().putObject(bucket, QStringLiteral("kept.txt"), "k");
        client().deleteObject(bucket, QStringLiteral("t/back.txt"));
        client().deleteObject(bucket, QStringLiteral("gone.txt"));
        client().deleteObject(bucket, QStringLiteral("ghost.txt"));
    }
    // "key versions markers" of what the bucket keeps.
    QStringList versionCounts() const
    {
        const S3ObjectVersionsPage listed = listObjectVersionsOnce(client(), bucket, CancelToken(), {}, {}, {});
        QMap<QString, QPair<int, int>> counts;
        for (const S3ObjectVersion &version : listed.versions)
            ++counts[version.key].first;
        for (const S3DeleteMarker &marker : listed.deleteMarkers)
            ++counts[marker.key].second;
        QStringList lines;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            lines.append(QStringLiteral("%1 %2 %3").arg(it.key()).arg(it->first).arg(it->second));
        return lines;
    }

    EntryCollectionPage *openPage(std::shared_ptr<ListingPageSource> source)
    {
        page = new EntryCollectionPage(std::move(source), browser.get(), clipboard.get(), &window);
        page->resize(window.size());
        page->show();
        page->startBrowsing();
        waitUntil([&] { return !browser->isLoading(); });
        return page;
    }
    QToolButton *cleanupButton() const { return page->topBar()->findChild<QToolButton *>(QStringLiteral("cleanupTrash")); }
    // Clicks "Cleanup trash", then "Delete anyway", and waits until the clean-up has ended.
    void runCleanupFromTheBar()
    {
        ASSERT_NE(cleanupButton(), nullptr);
        cleanupButton()->click();
        QPointer<ConfirmDialog> dialog = openConfirmDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->titleText(), QStringLiteral("Are you sure?"));
        EXPECT_EQ(dialog->messageText(), cleanupTrashMessage());
        EXPECT_TRUE(dialog->messageText().endsWith(QStringLiteral("Are you sure to delete all items in trash?")));
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Delete anyway"));
        const QString before = toasts->text();
        dialog->confirmButton()->click();
        // The outcome's toast comes once the work has ended; the overlay is gone by then.
        waitUntil([&] { return dialog.isNull() && toasts->text() != before && !browser->isLoading(); });
        EXPECT_FALSE(loadingOverlayShown());
    }

    StorageOperations operations;
    std::unique_ptr<BrowserController> browser;
    std::unique_ptr<EntryClipboard> clipboard;
    QWidget window;
    ToastHost *toasts = nullptr;
    EntryCollectionPage *page = nullptr;
};

TEST_F(CollectionPagesTest, TrashAndRecentPagesListFromTheBucket)
{
    fillBucket();
    openPage(std::make_shared<RecentPageSource>());
    EXPECT_FALSE(browser->lastError()) << browser->lastError()->shownText().toStdString();
    EXPECT_EQ(test::sortedKeys(page->page()->visibleEntries), QStringList { QStringLiteral("kept.txt") });
    EXPECT_EQ(cleanupButton(), nullptr);
    delete page;

    openPage(std::make_shared<TrashPageSource>());
    EXPECT_FALSE(browser->lastError()) << browser->lastError()->shownText().toStdString();
    EXPECT_EQ(test::sortedKeys(page->page()->visibleEntries),
        (QStringList { QStringLiteral("gone.txt"), QStringLiteral("t/back.txt") }));
    ASSERT_NE(cleanupButton(), nullptr);
    EXPECT_EQ(cleanupButton()->toolTip(), QStringLiteral("Cleanup trash"));
}

TEST_F(CollectionPagesTest, CleanupDeletesTheTrashThenSaysHowManyFiles)
{
    fillBucket();
    ASSERT_TRUE(versionCounts().contains(QStringLiteral("ghost.txt 0 1")));
    openPage(std::make_shared<TrashPageSource>());
    ASSERT_EQ(page->page()->visibleEntries.size(), 2);

    runCleanupFromTheBar();
    EXPECT_EQ(toasts->text(), QStringLiteral("Deleted 2 files"));
    EXPECT_EQ(toasts->kind(), ToastKind::plain);
    // The live key alone is left; the trash page was reloaded and is empty now.
    EXPECT_EQ(versionCounts(), QStringList { QStringLiteral("kept.txt 1 0") });
    EXPECT_TRUE(page->page()->visibleEntries.isEmpty());
    QStringList texts;
    for (const QLabel *label : page->bodyWidget()->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Trash is empty"))) << texts.join(" | ").toStdString();
}

TEST_F(CollectionPagesTest, EmptyTrashStillRemovesOrphanedMarkers)
{
    client().putObject(bucket, QStringLiteral("kept.txt"), "k");
    client().deleteObject(bucket, QStringLiteral("ghost.txt"));
    ASSERT_EQ(versionCounts(), (QStringList { QStringLiteral("ghost.txt 0 1"), QStringLiteral("kept.txt 1 0") }));
    openPage(std::make_shared<TrashPageSource>());
    ASSERT_TRUE(page->page()->visibleEntries.isEmpty());

    EXPECT_TRUE(test::waitFor(cleanupTrashVersions(page, browser.get())));
    EXPECT_EQ(toasts->text(), QStringLiteral("No files to delete"));
    EXPECT_EQ(versionCounts(), QStringList { QStringLiteral("kept.txt 1 0") });
}

TEST_F(CollectionPagesTest, FailedDeletionIsReportedAndNeverAsDeleted)
{
    fillBucket();
    const QStringList before = versionCounts();
    test::FaultProxy proxy(*peer);
    useProfile(test::peerProfile(proxy.access(), bucket));
    openPage(std::make_shared<TrashPageSource>());
    ASSERT_EQ(page->page()->visibleEntries.size(), 2);

    // The listing passes; the batch delete is refused.
    proxy.failNext(test::FaultProxy::match("POST", ("/" + bucket).toUtf8(), "delete"), 1, 403);
    runCleanupFromTheBar();
    EXPECT_EQ(proxy.pendingFaults(), 0);
    EXPECT_EQ(toasts->kind(), ToastKind::error);
    EXPECT_TRUE(toasts->text().startsWith(QStringLiteral("Failed: "))) << toasts->text().toStdString();
    EXPECT_FALSE(toasts->text().contains(QStringLiteral("Deleted")));
    EXPECT_EQ(versionCounts(), before);
    EXPECT_EQ(page->page()->visibleEntries.size(), 2);
}

TEST_F(CollectionPagesTest, CleanupStepsAndWhatEachRemoved)
{
    fillBucket();
    QList<TrashCleanupStep> steps;
    const TrashCleanupResult result
        = cleanupTrash(profile, operations, [&](TrashCleanupStep step) { steps.append(step); });
    EXPECT_EQ(steps,
        (QList<TrashCleanupStep> {
            TrashCleanupStep::preparing, TrashCleanupStep::deletingVersions, TrashCleanupStep::deletingMarkers }));
    QStringList texts;
    for (TrashCleanupStep step : steps)
        texts.append(trashCleanupStepText(step));
    EXPECT_EQ(texts, (QStringList { "Preparing...", "Deleting versions...", "Deleting delete markers..." }));
    // t/back.txt: two versions and a marker; gone.txt: one of each; ghost.txt: an orphaned marker.
    EXPECT_EQ(result.entries, 2);
    EXPECT_EQ(result.versions, 3);
    EXPECT_EQ(result.markers, 2);
    EXPECT_EQ(result.orphanedMarkers, 1);
    EXPECT_EQ(versionCounts(), QStringList { QStringLiteral("kept.txt 1 0") });
}

TEST(TrashCleanupTexts, OutcomeTextsAndFolderMembers)
{
    EXPECT_EQ(trashCleanupDoneText({}), QStringLiteral("No files to delete"));
    EXPECT_EQ(trashCleanupDoneText({ .entries = 3 }), QStringLiteral("Deleted 3 files"));

    const auto entry = [](const QString &key, const QString &versionId) {
        auto made = makeFileEntry();
        made->id = key;
        made->type = key.endsWith(QLatin1Char('/')) ? QStringLiteral("folder") : QStringLiteral("file");
        ObjectVersionInfo version;
        version.key = key;
        version.versionId = versionId;
        made->versions = QList<ObjectVersionInfo> { version };
        version.isDeleteMarker = true;
        version.versionId = QStringLiteral("m") + versionId;
        made->deleteMarkers = QList<ObjectVersionInfo> { version };
        return made;
    };
    const FileEntryPtr folder = entry(QStringLiteral("a/"), QStringLiteral("1"));
    const FileEntryPtr inside = entry(QStringLiteral("a/x.txt"), QStringLiteral("2"));
    const FileEntryPtr beside = entry(QStringLiteral("ab.txt"), QStringLiteral("3"));
    EXPECT_TRUE(isInsideTrashedFolder(*inside, *folder));
    EXPECT_FALSE(isInsideTrashedFolder(*folder, *folder));
    EXPECT_FALSE(isInsideTrashedFolder(*beside, *folder));
    // The folder brings its listed member; a member listed on its own comes once.
    const TrashedVersions found = trashedVersionsAndMarkers({ folder, inside }, { folder, inside, beside });
    QStringList ids;
    for (const ObjectVersionInfo &item : found.versions + found.markers)
        ids.append(item.key + QLatin1Char('@') + item.versionId);
    EXPECT_EQ(ids, (QStringList { "a/@1", "a/x.txt@2", "a/@m1", "a/x.txt@m2" }));
}

} // namespace
} // namespace halvane
