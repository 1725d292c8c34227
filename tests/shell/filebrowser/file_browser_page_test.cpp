#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_store.h"
#include "core/startup/startup_arguments.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/browser_commands.h"
#include "shell/filebrowser/ui/entry_listing_view.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/filebrowser/ui/listing_toolbar.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"
#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/bottom_nav.h"
#include "shell/ui/window/root_window.h"

#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace halvane {
namespace {

// The page over a controller that never reaches a server: its sources are filled by hand.
class FileBrowserPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A plain profile whose endpoint refuses at once: loads fail without leaving the machine.
        const StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
            QStringLiteral("http://127.0.0.1:1"));
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        settings = std::make_unique<AppSettings>();
        settings->loadAppSettings(PreferencesStore::open(dir.filePath(QStringLiteral("shared_preferences.json"))));
        AppSettings::setInstance(settings.get());
        browser = std::make_unique<BrowserController>(BrowserServices { .storageOperations = &operations });
        clipboard = std::make_unique<EntryClipboard>(browser.get());
        browser->setClipboard(clipboard.get());
        window.resize(1000, 700);
        toasts = new ToastHost(&window);
    }
    void TearDown() override
    {
        delete page;
        // The controller's loads end (refused at once) before it goes.
        while (browser->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        AppSettings::setInstance(nullptr);
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }

    FileBrowserPage *makePage(
        std::shared_ptr<ListingPageSource> source, int entryCount, FileBrowserPageServices services = {})
    {
        for (int i = 0; i < entryCount; ++i) {
            const QString key = (source->folder ? source->folder->id : QString())
                + QStringLiteral("file-%1.txt").arg(i, 4, 10, QLatin1Char('0'));
            source->visibleEntries.append(newFileEntry(key, key, false));
        }
        page = new FileBrowserPage(
            std::move(source), browser.get(), clipboard.get(), std::move(services), &window);
        page->resize(window.size());
        window.show();
        return page;
    }

    std::shared_ptr<ListingPageSource> folderSource()
    {
        return std::make_shared<FolderPageSource>(newFileEntry(QStringLiteral("docs/reports/"), QStringLiteral("docs/reports/"), true));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    StorageOperations operations;
    std::unique_ptr<BrowserController> browser;
    std::unique_ptr<EntryClipboard> clipboard;
    QWidget window;
    ToastHost *toasts = nullptr;
    FileBrowserPage *page = nullptr;
};

TEST_F(FileBrowserPageTest, ViewCycleIsStoredAndLaysTheListOutAgain)
{
    makePage(std::make_shared<RootPageSource>(), 3);
    const QStringList expected = { "compact_list", "grid", "list" };
    for (const QString &mode : expected) {
        page->toolbar()->viewModeButton()->click();
        EXPECT_EQ(PreferencesStore::open(dir.filePath(QStringLiteral("shared_preferences.json")))
                      ->getString(QStringLiteral("fileListMode")),
            mode);
        EXPECT_EQ(page->listingView()->layoutMode(), settings->fileListMode());
    }
    EXPECT_EQ(page->toolbar()->viewModeButton()->toolTip(), "View as compact list");
}

TEST_F(FileBrowserPageTest, SortChoiceSwitchesToCachedModeOnceThenOnlyReloads)
{
    makePage(folderSource(), 2);
    const auto choose = [&](const QString &text) {
        for (QAction *action : page->toolbar()->sortMenu()->actions())
            if (action->text() == text)
                return action->trigger();
        FAIL() << "no sort item " << text.toStdString();
    };
    choose(QStringLiteral("Size"));
    EXPECT_TRUE(browser->indexMode());
    EXPECT_EQ(page->page()->sortColumn, EntrySortColumn::fileSize);
    EXPECT_EQ(toasts->text(), "Switched to cached mode");
    EXPECT_EQ(page->toolbar()->cachedModeButton()->toolTip(), "Switch to standard mode");
    toasts->hideToast();

    choose(QStringLiteral("Descending"));
    EXPECT_TRUE(browser->indexMode());
    EXPECT_EQ(page->page()->sortColumn, EntrySortColumn::fileSize);
    EXPECT_EQ(page->page()->sortDirection, EntrySortDirection::desc);
    EXPECT_FALSE(toasts->isShowing());

    page->toolbar()->cachedModeButton()->click();
    EXPECT_FALSE(browser->indexMode());
    EXPECT_EQ(page->page()->sortColumn, EntrySortColumn::name);
    EXPECT_EQ(page->page()->sortDirection, EntrySortDirection::asc);
}

TEST_F(FileBrowserPageTest, GridColumnsFollowTheWindowWidth)
{
    settings->setFileListMode(FileListMode::grid);
    makePage(std::make_shared<RootPageSource>(), 30);
    for (const auto &[width, columns] : { std::pair { 219, 1 }, { 2200, 10 }, { 5000, 10 } }) {
        page->setWindowWidthForGrid(width);
        EXPECT_EQ(page->listingView()->gridColumns(), columns) << width;
    }
}

TEST_F(FileBrowserPageTest, ScrollingPastNinetyPercentAsksForTheNextPage)
{
    makePage(std::make_shared<RootPageSource>(), 300);
    QTest::qWait(0);
    int asked = 0;
    page->listingView()->onNearEnd = [&] { ++asked; };
    QScrollBar *bar = page->listingView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() * 89 / 100);
    EXPECT_EQ(asked, 0);
    bar->setValue((bar->maximum() * 9 + 9) / 10);
    EXPECT_EQ(asked, 1);
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(asked, 1);
}

TEST_F(FileBrowserPageTest, ControlClickSelectsAndTheBarCountsTheListing)
{
    makePage(std::make_shared<RootPageSource>(), 5);
    QTest::qWait(0);
    auto *view = page->listingView();
    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    EXPECT_TRUE(browser->selectionMode());
    EXPECT_EQ(browser->selectedKeys(), QStringList { "file-0001.txt" });
    auto *title = page->topBar()->findChild<QLabel *>(QStringLiteral("selectionTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "1 Selected");
    // A key outside the listing is not counted.
    browser->toggleEntrySelection(*newFileEntry(QStringLiteral("elsewhere.txt"), QStringLiteral("elsewhere.txt"), false));
    EXPECT_EQ(page->topBar()->findChild<QLabel *>(QStringLiteral("selectionTitle"))->text(), "1 Selected");
    page->commands().selectAllEntries();
    EXPECT_EQ(page->topBar()->findChild<QLabel *>(QStringLiteral("selectionTitle"))->text(), "5 Selected");
    EXPECT_TRUE(view->model()->index(4, 0).data(EntryListModel::SelectedRole).toBool());
}

TEST_F(FileBrowserPageTest, TargetModeTextsAndButtons)
{
    makePage(folderSource(), 0);
    const auto footerLabels = [&] {
        QStringList labels;
        for (auto *button : page->findChildren<QPushButton *>())
            if (button->text().endsWith(QStringLiteral(" HERE")))
                labels.append(button->text());
        return labels;
    };
    const auto empty = [&] { return page->bodyWidget()->findChild<EmptyStateMessage *>(QStringLiteral("emptyFolderView")); };
    ASSERT_TRUE(empty());
    EXPECT_EQ(empty()->titleText(), page->page()->emptyTitle);
    EXPECT_TRUE(footerLabels().isEmpty());

    clipboard->startClipboard({ newFileEntry(QStringLiteral("other/a.txt"), QStringLiteral("other/a.txt"), false) });
    ASSERT_TRUE(empty());
    EXPECT_EQ(empty()->titleText(), "reports");
    EXPECT_EQ(empty()->messageText(), "Use buttons bellow to move or copy files here");
    EXPECT_EQ(footerLabels(), (QStringList { "MOVE HERE", "COPY HERE" }));
    EXPECT_TRUE(page->topBar()->findChild<QToolButton *>(QString(), Qt::FindChildrenRecursively));
    QStringList tips;
    for (auto *button : page->topBar()->findChildren<QToolButton *>())
        tips.append(button->toolTip());
    EXPECT_TRUE(tips.contains("Quit selection mode"));
    EXPECT_TRUE(tips.contains("Add new folder"));
    EXPECT_FALSE(page->toolbar()->selectionModeButton());

    clipboard->clearClipboardAndSelection();
    ASSERT_TRUE(clipboard->addCommandLinePath(dir.path()));
    ASSERT_TRUE(empty());
    EXPECT_EQ(empty()->messageText(), "Use upload button to confirm upload location");
    EXPECT_EQ(footerLabels(), QStringList { "UPLOAD HERE" });
}

TEST_F(FileBrowserPageTest, FilesDroppedFromTheSystemUploadIntoTheFolder)
{
    QStringList paths;
    QString folderKey;
    FileBrowserPageServices services;
    services.uploadLocalPaths = [&](const QStringList &p, const QString &key) {
        paths = p;
        folderKey = key;
    };
    makePage(folderSource(), 1, services);
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
        "file:///home/ana/My%20Photos/\r\nfile:///tmp/report%202026.pdf\r\nhttps://example.com/x\r\n");
    QDragEnterEvent enter(QPoint(50, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);
    EXPECT_EQ(paths, (QStringList { "/home/ana/My Photos/", "/tmp/report 2026.pdf" }));
    EXPECT_EQ(folderKey, "docs/reports/");
}

} // namespace
} // namespace halvane

namespace halvane {
void registerFileBrowserRoutes(RouteTable &table, const AppServices &services);
namespace {

TEST_F(FileBrowserPageTest, RoutesBuildPagesAndAPathFromOutsideStartsTheTargetMode)
{
    RouteTable table;
    registerFileBrowserRoutes(table, AppServices {});
    const auto match = table.resolve(QStringLiteral("/folder/docs/a%20b?column=fileSize&dir=desc"));
    ASSERT_TRUE(match);
    std::unique_ptr<QWidget> built(table.build(*match));
    auto *folderPage = qobject_cast<FileBrowserPage *>(built.get());
    ASSERT_TRUE(folderPage);
    EXPECT_EQ(folderPage->page()->kind(), ListingKind::folder);
    EXPECT_EQ(folderPage->page()->folder->id, "docs/a b/");
    EXPECT_EQ(folderPage->page()->sortColumn, EntrySortColumn::fileSize);
    EXPECT_EQ(folderPage->page()->sortDirection, EntrySortDirection::desc);
    auto *appBrowser = FileBrowserContext::current().browser;
    built.reset();
    while (appBrowser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    auto *appClipboard = FileBrowserContext::current().clipboard;
    appClipboard->addCommandLinePath(dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(appClipboard->active());
    appClipboard->addCommandLinePath(dir.path());
    EXPECT_TRUE(appClipboard->active());
    EXPECT_FALSE(appClipboard->localItems().isEmpty());
    appClipboard->clearClipboardAndSelection();
}

TEST_F(FileBrowserPageTest, AStartPathPutsTheRootPageInTargetModeWithoutTheBottomBar)
{
    RootWindow root;
    registerFileBrowserRoutes(root.routes(), AppServices {});
    root.show();
    root.router()->go(QStringLiteral("/"));
    auto *rootPage = qobject_cast<FileBrowserPage *>(root.router()->current()->page.data());
    ASSERT_TRUE(rootPage);
    EXPECT_TRUE(root.bottomNav()->isVisible());

    // Start-up's argument handler hands the last argument over as the app does.
    StartupArgumentHandler::Hooks hooks;
    hooks.addIncomingItem
        = [](const QString &path) { FileBrowserContext::current().clipboard->addCommandLinePath(path); };
    StartupArgumentHandler arguments(hooks);
    QStringList startArguments { dir.path() };
    arguments.handleStartupArguments(startArguments);
    QTest::qWait(0); // widgets added to a shown layout show on the next turn
    QStringList footer;
    for (auto *button : rootPage->findChildren<QPushButton *>())
        if (button->isVisibleTo(rootPage))
            footer.append(button->text());
    EXPECT_TRUE(footer.contains(QStringLiteral("UPLOAD HERE"))) << footer.join(u',').toStdString();
    EXPECT_FALSE(root.bottomNav()->isVisible());
    EXPECT_TRUE(root.drawer()->isVisible());

    FileBrowserContext::current().clipboard->clearClipboardAndSelection();
    EXPECT_TRUE(root.bottomNav()->isVisible());
    auto *appBrowser = FileBrowserContext::current().browser;
    while (appBrowser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST_F(FileBrowserPageTest, RefreshReloadsInStandardModeAndAsksBeforeARebuildInCachedMode)
{
    FileIndexModel index(
        FileIndexModel::Services { .storageOperations = &operations, .supportDir = dir.path() });
    browser = std::make_unique<BrowserController>(
        BrowserServices { .storageOperations = &operations, .fileIndex = &index });
    clipboard = std::make_unique<EntryClipboard>(browser.get());
    makePage(folderSource(), 2);
    EXPECT_EQ(page->toolbar()->refreshButton()->toolTip(), "Refresh results");
    page->toolbar()->refreshButton()->click();
    EXPECT_TRUE(browser->isLoading());
    EXPECT_FALSE(openConfirmDialog());
    while (browser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    page->commands().scheduleIndexRebuild = [](bool) {};
    page->toolbar()->cachedModeButton()->click();
    ASSERT_TRUE(page->toolbar()->refreshButton());
    EXPECT_EQ(page->toolbar()->refreshButton()->toolTip(), "Rebuild results");
    page->toolbar()->refreshButton()->click();
    ConfirmDialog *ask = openConfirmDialog();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleText(), "Cached mode rebuild");
    EXPECT_EQ(ask->confirmButton()->text(), "Rebuild");
    // An endpoint that takes the rebuild's listing and holds it until the test lets it fail:
    // meanwhile the button is a spinner; cut off, the rebuild fails and says so.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    StorageProfile held = *ProfileState::instance().current();
    held.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(holder.serverPort());
    held = parseEndpointIntoProfile(held);
    ProfileState::instance().setProfilesAndCurrent({ held }, held);
    ask->confirmButton()->click();
    for (int turns = 0; turns < 500 && !(holder.hasPendingConnections() && page->toolbar()->rebuildSpinner());
         ++turns)
        QTest::qWait(20);
    QTcpSocket *listing = holder.nextPendingConnection();
    ASSERT_TRUE(listing);
    ASSERT_TRUE(index.isRebuilding());
    EXPECT_TRUE(page->toolbar()->rebuildSpinner());
    EXPECT_FALSE(page->toolbar()->refreshButton());
    holder.close();
    listing->abort();
    for (int turns = 0; turns < 1500 && index.isRebuilding(); ++turns)
        QTest::qWait(20);
    ASSERT_FALSE(index.isRebuilding());
    QCoreApplication::processEvents();
    ASSERT_TRUE(index.lastRebuildError());
    ASSERT_TRUE(page->toolbar()->refreshButton());
    EXPECT_EQ(page->toolbar()->refreshButton()->objectName(), "rebuildFailed");
    // Nothing was built: no offer to display results.
    EXPECT_FALSE(openConfirmDialog());
    while (browser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST_F(FileBrowserPageTest, ShareIdPagesOfferToReportTheirContentWhenSharingIsThere)
{
    makePage(std::make_shared<ShareIdPageSource>(QStringLiteral("share-1"), QStringLiteral("key")), 1);
    EXPECT_FALSE(page->reportButton()); // no share links feature: no button
    delete page;
    page = nullptr;

    QString reported;
    FileBrowserPageServices sharing;
    sharing.reportSharedContent
        = [&](QWidget *, const ListingPageSource &source) { reported = source.shareRef; };
    makePage(
        std::make_shared<ShareIdPageSource>(QStringLiteral("share-1"), QStringLiteral("key")), 1, sharing);
    ASSERT_TRUE(page->reportButton());
    EXPECT_EQ(page->reportButton()->text(), "Report this content");
    page->reportButton()->click();
    EXPECT_EQ(reported, "share-1");
    delete page;
    page = makePage(std::make_shared<RootPageSource>(), 1, sharing);
    EXPECT_FALSE(page->reportButton());
}

} // namespace
} // namespace halvane
