/*
 * Drives the listing page through real widgets with Google Test and Qt Test: presses buttons,
 * sends keys and drag events, opens routes, then reads back texts, selection, sort and clipboard
 * state. The fixture installs process-wide state (current profile, settings instance) and its own
 * controller and clipboard, and makePage puts a page over a source filled by hand. Tests that
 * register the application's routes instead reach the controller and clipboard through
 * FileBrowserContext. Loads end asynchronously, so several tests turn the event loop until
 * isLoading() is false before going on or finishing.
 */
#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "browser/ui/delete_confirm_dialog.h"
#include "browser/ui/name_dialog.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_store.h"
#include "core/startup/startup_arguments.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/listing_rules.h"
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

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "shell/ui/feedback/loading_overlay.h"

#include <gtest/gtest.h>

namespace halvane {
namespace {

// The page over a controller that never reaches a server: its sources are filled by hand.
class FileBrowserPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The directory is new for each test, so preferences stored by one test cannot reach the
        // next.
        ASSERT_TRUE(dir.isValid());
        // A plain profile whose endpoint refuses at once: loads fail without leaving the machine.
        const StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("key"),
            QStringLiteral("secret"), QStringLiteral("http://127.0.0.1:1"));
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        settings = std::make_unique<AppSettings>();
        settings->loadAppSettings(
            PreferencesStore::open(dir.filePath(QStringLiteral("shared_preferences.json"))));
        AppSettings::setInstance(settings.get());
        // No file index is given here; the refresh test builds its own controller because it needs
        // one. The controller keeps a pointer to the operations member, which is declared earlier
        // and so destroyed later.
        browser = std::make_unique<BrowserController>(BrowserServices { .storageOperations = &operations });
        // The two refer to each other: the clipboard is built over the controller, then handed
        // back to it. The controller therefore has to exist first, and a test that replaces it has
        // to replace the clipboard as well.
        clipboard = std::make_unique<EntryClipboard>(browser.get());
        browser->setClipboard(clipboard.get());
        // makePage copies this size to the page, so the size set here decides how many rows fit
        // and how long the scroll range becomes.
        window.resize(1000, 700);
        toasts = new ToastHost(&window);
    }
    void TearDown() override
    {
        // The page goes first because it was given raw pointers to the controller and the
        // clipboard. Deleting null is harmless, which covers tests that never call makePage; a
        // test that deletes the page itself must set the pointer to null or assign a new page.
        delete page;
        // The controller's loads end (refused at once) before it goes.
        while (browser->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The global pointer is cleared while the settings object still exists; the object is
        // freed later, with the fixture's members, and would otherwise leave the pointer dangling.
        AppSettings::setInstance(nullptr);
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }

    // Makes the page the fixture tears down. Entries are appended after those the source already
    // holds, so a caller can put its own rows first. An earlier page is not deleted here: a caller
    // making a second one must delete the first, or TearDown sees just the newer.
    FileBrowserPage *makePage(
        std::shared_ptr<ListingPageSource> source, int entryCount, FileBrowserPageServices services = {})
    {
        for (int i = 0; i < entryCount; ++i) {
            // Numbers are padded to four digits so that name order equals creation order: index 1
            // gives "file-0001.txt" in the root and "docs/reports/file-0001.txt" in the folder
            // source, whose id already ends in a slash.
            const QString key = (source->folder ? source->folder->id : QString())
                + QStringLiteral("file-%1.txt").arg(i, 4, 10, QLatin1Char('0'));
            // The entries must go in before the source is moved into the page below, since the
            // local pointer is empty after that. The last argument is false for files and true for
            // folders.
            source->visibleEntries.append(newFileEntry(key, key, false));
        }
        page = new FileBrowserPage(
            std::move(source), browser.get(), clipboard.get(), std::move(services), &window);
        page->resize(window.size());
        window.show();
        return page;
    }

    // The folder id carries the trailing slash, and its last segment, "reports", is the title that
    // target mode is expected to show.
    std::shared_ptr<ListingPageSource> folderSource()
    {
        return std::make_shared<FolderPageSource>(
            newFileEntry(QStringLiteral("docs/reports/"), QStringLiteral("docs/reports/"), true));
    }

    // Order matters, since members are destroyed from the last to the first: the window with its
    // child widgets, then the clipboard, the controller, the operations and the settings, and last
    // the directory holding the preferences file.
    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    StorageOperations operations;
    std::unique_ptr<BrowserController> browser;
    std::unique_ptr<EntryClipboard> clipboard;
    QWidget window;
    // The window is the parent and deletes the host, so nothing else may delete it.
    ToastHost *toasts = nullptr;
    FileBrowserPage *page = nullptr;
};

// Three presses walk the whole cycle from the initial list view: compact list, grid, list. After
// the third the button again offers the compact list, as at the start.
TEST_F(FileBrowserPageTest, ViewCycleIsStoredAndLaysTheListOutAgain)
{
    makePage(std::make_shared<RootPageSource>(), 3);
    const QStringList expected = { "compact_list", "grid", "list" };
    for (const QString &mode : expected) {
        page->toolbar()->viewModeButton()->click();
        // The stored value is read through a store opened by path, not through the settings
        // object, so a mode that changed only in memory would not satisfy the check.
        EXPECT_EQ(PreferencesStore::open(dir.filePath(QStringLiteral("shared_preferences.json")))
                      ->getString(QStringLiteral("fileListMode")),
            mode);
        EXPECT_EQ(page->listingView()->layoutMode(), settings->fileListMode());
        // The button's name says what the next press does, in every view.
        EXPECT_EQ(
            page->toolbar()->viewModeButton()->accessibleName(), viewModeTooltip(settings->fileListMode()));
    }
    EXPECT_EQ(page->toolbar()->viewModeButton()->toolTip(), "View as compact list");
}

TEST_F(FileBrowserPageTest, SortChoiceSwitchesToCachedModeOnceThenOnlyReloads)
{
    makePage(folderSource(), 2);
    // Returning straight from the match leaves the loop as soon as an item has fired and keeps the
    // failure for the case where no text matched. That failure ends just the lambda, not the test.
    const auto choose = [&](const QString &text) {
        for (QAction *action : page->toolbar()->sortMenu()->actions())
            if (action->text() == text)
                return action->trigger();
        FAIL() << "no sort item " << text.toStdString();
    };
    // Sorting by size in standard mode has to switch the controller to cached mode and say so in a
    // toast, besides setting the column.
    choose(QStringLiteral("Size"));
    EXPECT_TRUE(browser->indexMode());
    EXPECT_EQ(page->page()->sortColumn, EntrySortColumn::fileSize);
    EXPECT_EQ(toasts->text(), "Switched to cached mode");
    EXPECT_EQ(page->toolbar()->cachedModeButton()->toolTip(), "Switch to standard mode");
    // The first toast is put away so that the later isShowing() check can only be true for a new
    // one.
    toasts->hideToast();

    // Already in cached mode, a change of direction keeps the column at size and shows no second
    // toast.
    choose(QStringLiteral("Descending"));
    EXPECT_TRUE(browser->indexMode());
    EXPECT_EQ(page->page()->sortColumn, EntrySortColumn::fileSize);
    EXPECT_EQ(page->page()->sortDirection, EntrySortDirection::desc);
    EXPECT_FALSE(toasts->isShowing());

    // Leaving cached mode drops the chosen order: size descending goes back to name ascending.
    page->toolbar()->cachedModeButton()->click();
    EXPECT_FALSE(browser->indexMode());
    EXPECT_EQ(page->page()->sortColumn, EntrySortColumn::name);
    EXPECT_EQ(page->page()->sortDirection, EntrySortDirection::asc);
}

TEST_F(FileBrowserPageTest, GridColumnsFollowTheWindowWidth)
{
    // The mode is set before the page is made, so the page starts out as a grid.
    settings->setFileListMode(FileListMode::grid);
    makePage(std::make_shared<RootPageSource>(), 30);
    // The widths test both ends: 219 still yields one column rather than none, and going from 2200
    // to 5000 leaves the count at ten, which shows the upper limit.
    for (const auto &[width, columns] : { std::pair { 219, 1 }, { 2200, 10 }, { 5000, 10 } }) {
        page->setWindowWidthForGrid(width);
        EXPECT_EQ(page->listingView()->gridColumns(), columns) << width;
    }
}

TEST_F(FileBrowserPageTest, ScrollingPastNinetyPercentAsksForTheNextPage)
{
    // Three hundred rows give the scroll bar a range well above 100 steps, so that 89 and 90
    // percent fall on different values. The turn of the event loop that follows lets the shown
    // window lay itself out before the range is read.
    makePage(std::make_shared<RootPageSource>(), 300);
    QTest::qWait(0);
    int asked = 0;
    // The page's own handler is replaced by a counter, so reaching the threshold is counted here
    // instead of being acted on.
    page->listingView()->onNearEnd = [&] { ++asked; };
    QScrollBar *bar = page->listingView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum() * 89 / 100);
    EXPECT_EQ(asked, 0);
    // Rounds up, so the value is never below ninety percent. With a maximum of 1005 this gives
    // 9054 / 10 = 905, while plain division would give 904, just short of 904.5.
    bar->setValue((bar->maximum() * 9 + 9) / 10);
    EXPECT_EQ(asked, 1);
    // Moving back to the middle passes the threshold in the other direction and must not ask
    // again.
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(asked, 1);
}

TEST_F(FileBrowserPageTest, ControlClickSelectsAndTheBarCountsTheListing)
{
    makePage(std::make_shared<RootPageSource>(), 5);
    QTest::qWait(0);
    auto *view = page->listingView();
    // The click position comes from the row's laid-out rectangle, which is why the event loop is
    // turned first. Index 1 is the second row, "file-0001.txt".
    const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    EXPECT_TRUE(browser->selectionMode());
    EXPECT_EQ(browser->selectedKeys(), QStringList { "file-0001.txt" });
    auto *title = page->topBar()->findChild<QLabel *>(QStringLiteral("selectionTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "1 Selected");
    // A key outside the listing is not counted.
    browser->toggleEntrySelection(
        *newFileEntry(QStringLiteral("elsewhere.txt"), QStringLiteral("elsewhere.txt"), false));
    // The label is looked up again after each change instead of being reused, so the test does not
    // depend on the bar keeping the same label object.
    EXPECT_EQ(page->topBar()->findChild<QLabel *>(QStringLiteral("selectionTitle"))->text(), "1 Selected");
    // Five, not six: the key from elsewhere was toggled on as well, but the title counts the
    // selected entries of this listing.
    page->commands().selectAllEntries();
    EXPECT_EQ(page->topBar()->findChild<QLabel *>(QStringLiteral("selectionTitle"))->text(), "5 Selected");
    EXPECT_TRUE(view->model()->index(4, 0).data(EntryListModel::SelectedRole).toBool());
}

TEST_F(FileBrowserPageTest, TargetModeTextsAndButtons)
{
    // Empty at first and captured by reference, so the loop at the end can change what an upload
    // does although the page already has its services. While it is empty, the service answers with
    // a finished future.
    std::function<QFuture<QString>(const QStringList &, const QString &)> upload;
    FileBrowserPageServices services;
    services.uploadLocalPaths = [&upload](const QStringList &paths, const QString &key) {
        return upload ? upload(paths, key) : QtFuture::makeReadyFuture(QString());
    };
    // No entries, so the body shows the empty state, whose title and message change with the mode.
    makePage(folderSource(), 0, services);
    // Finds the footer's buttons by the shared ending of their texts. The search runs afresh at
    // each call, so it follows buttons that come and go with target mode.
    const auto footerLabels = [&] {
        QStringList labels;
        for (auto *button : page->findChildren<QPushButton *>())
            if (button->text().endsWith(QStringLiteral(" HERE")))
                labels.append(button->text());
        return labels;
    };
    const auto empty = [&] {
        return page->bodyWidget()->findChild<EmptyStateMessage *>(QStringLiteral("emptyFolderView"));
    };
    ASSERT_TRUE(empty());
    EXPECT_EQ(empty()->titleText(), page->page()->emptyTitle);
    EXPECT_TRUE(footerLabels().isEmpty());

    // Entries held for moving or copying put the folder in target mode: the empty state takes the
    // folder's name as its title, and the footer offers both actions.
    clipboard->startClipboard(
        { newFileEntry(QStringLiteral("other/a.txt"), QStringLiteral("other/a.txt"), false) });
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

    // The held entries are dropped before a local path is added, so the second half sees an upload
    // alone: one footer button instead of two, and a different message.
    clipboard->clearClipboardAndSelection();
    ASSERT_TRUE(clipboard->addCommandLinePath(dir.path()));
    ASSERT_TRUE(empty());
    EXPECT_EQ(empty()->messageText(), "Use upload button to confirm upload location");
    EXPECT_EQ(footerLabels(), QStringList { "UPLOAD HERE" });

    // "UPLOAD HERE" leaves the target mode only when the uploads were queued: a folder that could
    // not be listed keeps it, so the user can choose again.
    struct Case
    {
        bool queued;
        bool stillTarget;
    };
    // The failing case has to come first: it leaves target mode on, which gives the second case
    // its button. The successful one ends the mode.
    for (const Case c : { Case { false, true }, Case { true, false } }) {
        SCOPED_TRACE(c.queued);
        int asked = 0;
        // Both answers are futures that have already finished, so the outcome is checked right
        // after the click, with no turn of the event loop between.
        upload = [&](const QStringList &, const QString &) {
            ++asked;
            return c.queued ? QtFuture::makeReadyFuture(QString())
                            : QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(
                                std::runtime_error("Listing directories failed: Not a folder")));
        };
        // Searched for again in each round, so no pointer is carried over from before the previous
        // click.
        QPushButton *uploadHere = nullptr;
        for (auto *button : page->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("UPLOAD HERE"))
                uploadHere = button;
        ASSERT_TRUE(uploadHere);
        uploadHere->click();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(clipboard->active(), c.stillTarget);
        EXPECT_EQ(footerLabels(), c.stillTarget ? QStringList { "UPLOAD HERE" } : QStringList {});
    }
}

TEST_F(FileBrowserPageTest, FilesDroppedFromTheSystemUploadIntoTheFolder)
{
    QStringList paths;
    QString folderKey;
    FileBrowserPageServices services;
    services.uploadLocalPaths = [&](const QStringList &p, const QString &key) {
        paths = p;
        folderKey = key;
        return QtFuture::makeReadyFuture(QString());
    };
    makePage(folderSource(), 1, services);
    QMimeData mime;
    // Three lines in the URI list format, each ended by CR LF. Percent escapes have to be decoded,
    // so "My%20Photos" becomes "My Photos" with its trailing slash kept, and the web address has
    // to be left out because it is no local file.
    mime.setData(QStringLiteral("text/uri-list"),
        "file:///home/ana/My%20Photos/\r\nfile:///tmp/report%202026.pdf\r\nhttps://example.com/x\r\n");
    // An upload is a copy whatever the source proposes; a source that only moves is refused, so
    // it never deletes the user's files.
    struct Case
    {
        Qt::DropActions offered;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    };
    // Modifiers make Qt propose something other than a copy: Shift a move, Ctrl with Shift a link.
    // The page has to answer with a copy in both cases. The last row offers a move alone and has
    // to be refused.
    const Case cases[] = {
        { Qt::CopyAction, Qt::NoModifier, true },
        { Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true },
        { Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier | Qt::ControlModifier, true },
        { Qt::MoveAction, Qt::NoModifier, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.offered));
        // Cleared in each round, so that the refused case cannot be judged by the paths of the
        // drop before it.
        paths.clear();
        // The events follow the order of a real drag: enter, move, drop. The drop is sent even
        // when the enter was refused, so the drop handler has to refuse on its own account too.
        QDragEnterEvent enter(QPoint(50, 200), c.offered, &mime, Qt::LeftButton, c.modifiers);
        QCoreApplication::sendEvent(page, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken);
        QDragMoveEvent move(QPoint(50, 200), c.offered, &mime, Qt::LeftButton, c.modifiers);
        QCoreApplication::sendEvent(page, &move);
        QDropEvent drop(QPointF(50, 200), c.offered, &mime, Qt::LeftButton, c.modifiers);
        QCoreApplication::sendEvent(page, &drop);
        EXPECT_EQ(drop.isAccepted(), c.taken);
        if (c.taken) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
            EXPECT_EQ(move.dropAction(), Qt::CopyAction);
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
            EXPECT_EQ(paths, (QStringList { "/home/ana/My Photos/", "/tmp/report 2026.pdf" }));
            EXPECT_EQ(folderKey, "docs/reports/");
        } else {
            EXPECT_TRUE(paths.isEmpty());
        }
    }
}

} // namespace
} // namespace halvane

namespace halvane {
// Declared outside the unnamed namespace on purpose: inside it, this would name a separate
// function with internal linkage and no definition.
void registerFileBrowserRoutes(RouteTable &table, const AppServices &services);
namespace {

TEST_F(FileBrowserPageTest, RoutesBuildPagesAndAPathFromOutsideStartsTheTargetMode)
{
    RouteTable table;
    registerFileBrowserRoutes(table, AppServices {});
    // The path's "%20" has to arrive as a space and the folder id has to gain a trailing slash,
    // giving "docs/a b/"; the query has to set the page's sort.
    const auto match = table.resolve(QStringLiteral("/folder/docs/a%20b?column=fileSize&dir=desc"));
    ASSERT_TRUE(match);
    std::unique_ptr<QWidget> built(table.build(*match));
    auto *folderPage = qobject_cast<FileBrowserPage *>(built.get());
    ASSERT_TRUE(folderPage);
    EXPECT_EQ(folderPage->page()->kind(), ListingKind::folder);
    EXPECT_EQ(folderPage->page()->folder->id, "docs/a b/");
    EXPECT_EQ(folderPage->page()->sortColumn, EntrySortColumn::fileSize);
    EXPECT_EQ(folderPage->page()->sortDirection, EntrySortDirection::desc);
    // Pages built from these routes work on the context's controller, not the fixture's, so
    // TearDown does not wait for its loads. The page is deleted first, then the loop lets a load
    // it began come to an end.
    auto *appBrowser = FileBrowserContext::current().browser;
    built.reset();
    while (appBrowser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    auto *appClipboard = FileBrowserContext::current().clipboard;
    // A path that does not exist must not start target mode; the existing directory after it must.
    appClipboard->addCommandLinePath(dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(appClipboard->active());
    appClipboard->addCommandLinePath(dir.path());
    EXPECT_TRUE(appClipboard->active());
    EXPECT_FALSE(appClipboard->localItems().isEmpty());
    // This clipboard is not the fixture's, so the test empties it itself and leaves no target mode
    // behind.
    appClipboard->clearClipboardAndSelection();
}

// Folder locations: "offline" opens the offline folder whatever its value; sort values that name
// no member fall back to name and ascending instead of failing the route.
TEST_F(FileBrowserPageTest, FolderRouteQueriesChooseTheSourceAndItsSort)
{
    RouteTable table;
    registerFileBrowserRoutes(table, AppServices {});
    struct Case
    {
        const char *location;
        ListingKind kind;
        EntrySortColumn column;
        EntrySortDirection direction;
    };
    // The two sort values fall back independently: an unknown column with "desc" gives name
    // descending, and a known column with an unknown direction gives that column ascending. The
    // offline key counts even with no value at all, and an empty column is treated like an unknown
    // one.
    const Case cases[] = {
        { "/folder/x", ListingKind::folder, EntrySortColumn::name, EntrySortDirection::asc },
        { "/folder/x?offline=1", ListingKind::offlineFolder, EntrySortColumn::name, EntrySortDirection::asc },
        { "/folder/x?offline=0", ListingKind::offlineFolder, EntrySortColumn::name, EntrySortDirection::asc },
        { "/folder/x?offline", ListingKind::offlineFolder, EntrySortColumn::name, EntrySortDirection::asc },
        { "/folder/x?column=updatedAt&dir=desc", ListingKind::folder, EntrySortColumn::updatedAt,
            EntrySortDirection::desc },
        { "/folder/x?column=colour&dir=desc", ListingKind::folder, EntrySortColumn::name,
            EntrySortDirection::desc },
        { "/folder/x?column=type&dir=sideways", ListingKind::folder, EntrySortColumn::type,
            EntrySortDirection::asc },
        { "/folder/x?column=&offline=0", ListingKind::offlineFolder, EntrySortColumn::name,
            EntrySortDirection::asc },
    };
    auto *appBrowser = FileBrowserContext::current().browser;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        const auto match = table.resolve(QString::fromLatin1(c.location));
        ASSERT_TRUE(match);
        std::unique_ptr<QWidget> built(table.build(*match));
        // This local hides the fixture's member of the same name, which stays null here; the
        // unique pointer alone owns the page.
        auto *page = qobject_cast<FileBrowserPage *>(built.get());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->page()->kind(), c.kind);
        EXPECT_EQ(page->page()->folder->id, "x/");
        EXPECT_EQ(page->page()->sortColumn, c.column);
        EXPECT_EQ(page->page()->sortDirection, c.direction);
        // The page goes and its load ends before the next location is built, so no load runs on
        // into another case.
        built.reset();
        while (appBrowser->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

TEST_F(FileBrowserPageTest, AStartPathPutsTheRootPageInTargetModeWithoutTheBottomBar)
{
    RootWindow root;
    registerFileBrowserRoutes(root.routes(), AppServices {});
    root.show();
    root.router()->go(QStringLiteral("/"));
    // The router made this page and keeps it; the test only borrows the pointer.
    auto *rootPage = qobject_cast<FileBrowserPage *>(root.router()->current()->page.data());
    ASSERT_TRUE(rootPage);
    EXPECT_TRUE(root.bottomNav()->isVisible());

    // Start-up's argument handler hands the last argument over as the app does.
    StartupArgumentHandler::Hooks hooks;
    // The handler knows nothing of the clipboard: the hook links them, so a start path takes the
    // same way in as a path added directly in the route test above.
    hooks.addIncomingItem
        = [](const QString &path) { FileBrowserContext::current().clipboard->addCommandLinePath(path); };
    StartupArgumentHandler arguments(hooks);
    QStringList startArguments { dir.path() };
    arguments.handleStartupArguments(startArguments);
    QTest::qWait(0); // widgets added to a shown layout show on the next turn
    QStringList footer;
    // Buttons hidden within the page are skipped, so a footer that exists but is not shown would
    // not satisfy the check.
    for (auto *button : rootPage->findChildren<QPushButton *>())
        if (button->isVisibleTo(rootPage))
            footer.append(button->text());
    EXPECT_TRUE(footer.contains(QStringLiteral("UPLOAD HERE"))) << footer.join(u',').toStdString();
    EXPECT_FALSE(root.bottomNav()->isVisible());
    EXPECT_TRUE(root.drawer()->isVisible());

    // Emptying the clipboard ends target mode, and the bottom bar has to return at once, with no
    // turn of the event loop.
    FileBrowserContext::current().clipboard->clearClipboardAndSelection();
    EXPECT_TRUE(root.bottomNav()->isVisible());
    auto *appBrowser = FileBrowserContext::current().browser;
    while (appBrowser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A folder page is made before the router stacks it: its "Back" comes once it shows on top.
TEST_F(FileBrowserPageTest, AFolderPushedOverTheRootHasABackButtonThatGoesBack)
{
    RootWindow root;
    registerFileBrowserRoutes(root.routes(), AppServices {});
    root.show();
    root.router()->go(QStringLiteral("/"));
    // Visibility is tested relative to the page, so a "Back" button that exists but is hidden
    // inside it counts as absent. That is what the root page is expected to yield.
    const auto backOf = [](QWidget *page) -> QToolButton * {
        for (auto *button : page->findChildren<QToolButton *>())
            if (button->accessibleName() == QLatin1String("Back") && button->isVisibleTo(page))
                return button;
        return nullptr;
    };
    EXPECT_FALSE(backOf(root.router()->current()->page));
    // The push makes the depth two; the click on "Back" has to bring it to one, with the root
    // location current again.
    root.router()->push(QStringLiteral("/folder/x"));
    QWidget *folder = root.router()->current()->page;
    QToolButton *back = backOf(folder);
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(root.router()->depth(), 1);
    EXPECT_EQ(root.router()->currentLocation(), QStringLiteral("/"));
    auto *appBrowser = FileBrowserContext::current().browser;
    while (appBrowser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST_F(FileBrowserPageTest, RefreshReloadsInStandardModeAndAsksBeforeARebuildInCachedMode)
{
    FileIndexModel index(
        FileIndexModel::Services { .storageOperations = &operations, .supportDir = dir.path() });
    // The fixture's controller has no index, so controller and clipboard are built anew here,
    // before the page receives their pointers.
    browser = std::make_unique<BrowserController>(
        BrowserServices { .storageOperations = &operations, .fileIndex = &index });
    clipboard = std::make_unique<EntryClipboard>(browser.get());
    makePage(folderSource(), 2);
    EXPECT_EQ(page->toolbar()->refreshButton()->toolTip(), "Refresh results");
    // In standard mode the press starts a load straight away, without a question.
    page->toolbar()->refreshButton()->click();
    EXPECT_TRUE(browser->isLoading());
    EXPECT_FALSE(openConfirmDialog());
    while (browser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // Replaced by a function that does nothing, so entering cached mode schedules no rebuild
    // through it and the rebuild under test is the one confirmed in the dialog.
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
    // Port 0 lets the system choose a free port; the number it chose goes into the endpoint below.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // A copy of the current profile with another endpoint. The endpoint is parsed into the profile
    // after it is set, and the result is made current before the confirm button is pressed, so the
    // rebuild's listing goes to the holding server.
    StorageProfile held = *ProfileState::instance().current();
    held.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(holder.serverPort());
    held = parseEndpointIntoProfile(held);
    ProfileState::instance().setProfilesAndCurrent({ held }, held);
    ask->confirmButton()->click();
    // Waits for both signs, a connection and the spinner, for at most 500 turns of 20 ms, about
    // ten seconds. If either stays away, the checks that follow fail instead of the test hanging.
    for (int turns = 0; turns < 500 && !(holder.hasPendingConnections() && page->toolbar()->rebuildSpinner());
         ++turns)
        QTest::qWait(20);
    QTcpSocket *listing = holder.nextPendingConnection();
    ASSERT_TRUE(listing);
    ASSERT_TRUE(index.isRebuilding());
    EXPECT_TRUE(page->toolbar()->rebuildSpinner());
    EXPECT_FALSE(page->toolbar()->refreshButton());
    // Listening stops before the held connection is cut, so another attempt finds no server to
    // hold it and the rebuild can end in an error. The wait is longer this time: 1500 turns of 20
    // ms, about thirty seconds.
    holder.close();
    listing->abort();
    for (int turns = 0; turns < 1500 && index.isRebuilding(); ++turns)
        QTest::qWait(20);
    ASSERT_FALSE(index.isRebuilding());
    QCoreApplication::processEvents();
    ASSERT_TRUE(index.lastRebuildError());
    ASSERT_TRUE(page->toolbar()->refreshButton());
    // The button is back in place of the spinner, and its object name marks the failed state.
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
    // The pointer is cleared along with the page, so that if the test stopped before the next page
    // is made, TearDown would not delete the same page twice.
    delete page;
    page = nullptr;

    QString reported;
    FileBrowserPageServices sharing;
    // The callback receives the page's source. The test keeps its shareRef, which has to be the
    // share's id, "share-1", and not the key passed beside it.
    sharing.reportSharedContent
        = [&](QWidget *, const ListingPageSource &source) { reported = source.shareRef; };
    makePage(
        std::make_shared<ShareIdPageSource>(QStringLiteral("share-1"), QStringLiteral("key")), 1, sharing);
    ASSERT_TRUE(page->reportButton());
    EXPECT_EQ(page->reportButton()->text(), "Report this content");
    page->reportButton()->click();
    EXPECT_EQ(reported, "share-1");
    delete page;
    // With the same service present, a root page still has no report button: it takes both the
    // service and a shared source.
    page = makePage(std::make_shared<RootPageSource>(), 1, sharing);
    EXPECT_FALSE(page->reportButton());
}

// The listing's keys on the focused row, each as a user presses it.
TEST_F(FileBrowserPageTest, RowKeysOpenSelectRenameDeleteAndShowTheRowActions)
{
    // Bare widgets stand in for the target pages, because the cases read the router's location and
    // not what is shown there.
    RouteTable table;
    table.registerPage(QStringLiteral("/"), [](const RouteMatch &) { return new QWidget; });
    table.registerPage(QStringLiteral("/folder/:path(.*)"), [](const RouteMatch &) { return new QWidget; });
    table.registerPage(QStringLiteral("/preview/:path(.*)"), [](const RouteMatch &) { return new QWidget; });
    // The local router becomes the global instance for this test. The previous one is put back at
    // the end, before the local one is destroyed.
    AppRouter *previous = AppRouter::instance();
    AppRouter router(table, &window);
    router.view()->hide(); // only its location is read
    AppRouter::setInstance(&router);
    FileEntryList sheet;
    FileBrowserPageServices services;
    services.showEntryActions = [&](FileBrowserPage &, const FileEntryList &entries) { sheet = entries; };

    struct Case
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int row; // 0 the folder "sub", 1 the file "file-0000.txt"
        std::function<bool()> seen;
    };
    // The null pointer argument only carries the dialog type, so the template parameter can be
    // deduced at the call. The result is the page's visible dialog of that type, or null; the
    // final cast gives both returns the same type.
    const auto dialogShown = [&]<typename D>(D *) {
        for (D *dialog : page->findChildren<D *>())
            if (dialog->isVisible())
                return dialog;
        return static_cast<D *>(nullptr);
    };
    // Enter is tried with both key codes, the main key and the one on the keypad. The two ways to
    // the row's actions are told apart by row: the file for Menu, the folder for Shift+F10.
    const std::vector<Case> cases {
        { "Enter opens a folder", Qt::Key_Return, Qt::NoModifier, 0,
            [&] { return router.currentLocation().startsWith(QStringLiteral("/folder/")); } },
        { "Enter previews a file", Qt::Key_Enter, Qt::KeypadModifier, 1,
            [&] { return router.currentLocation().startsWith(QStringLiteral("/preview/")); } },
        { "Space toggles the selection", Qt::Key_Space, Qt::NoModifier, 1,
            [&] { return browser->selectedKeys() == QStringList { QStringLiteral("file-0000.txt") }; } },
        { "F2 renames", Qt::Key_F2, Qt::NoModifier, 1,
            [&] {
                auto *dialog = dialogShown(static_cast<NameDialog *>(nullptr));
                return dialog && dialog->nameField()->text() == QStringLiteral("file-0000.txt");
            } },
        { "Delete asks with the row menu's choices", Qt::Key_Delete, Qt::NoModifier, 1,
            [&] {
                auto *dialog = dialogShown(static_cast<DeleteConfirmDialog *>(nullptr));
                return dialog && dialog->cancelButton()
                    && dialog->cancelButton()->text() == QStringLiteral("Cancel")
                    && dialog->deleteButton()->text() == QStringLiteral("Delete");
            } },
        { "Menu opens the row's actions", Qt::Key_Menu, Qt::NoModifier, 1,
            [&] {
                // The entries have to arrive through the page's service, and no popup menu may be
                // open beside it.
                return sheet.size() == 1 && sheet.first()->id == QStringLiteral("file-0000.txt")
                    && !QApplication::activePopupWidget();
            } },
        { "Shift+F10 opens the row's actions", Qt::Key_F10, Qt::ShiftModifier, 0,
            [&] { return sheet.size() == 1 && sheet.first()->id == QStringLiteral("sub/"); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Location, selection and received entries are reset and the page is rebuilt for each
        // case, so a condition cannot hold because of the case before.
        router.go(QStringLiteral("/"));
        browser->clearSelection();
        sheet.clear();
        delete page;
        auto source = std::make_shared<RootPageSource>();
        // Appended before makePage adds its file, which makes the folder row 0 and the file row 1,
        // as the cases expect.
        source->visibleEntries.append(newFileEntry(QStringLiteral("sub/"), QStringLiteral("sub/"), true));
        page = makePage(source, 1, services);
        window.activateWindow();
        // Keyboard focus needs an active window, so the test waits for it before focusing the view
        // and choosing the current row.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto *view = page->listingView();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(c.row, 0));
        QTest::keyClick(view, Qt::Key(c.key), c.modifiers);
        EXPECT_TRUE(QTest::qWaitFor(c.seen, 2000));
    }
    // Deleted here and not in TearDown, because the page's services refer to the local entry list,
    // and the local router also ends with this test.
    delete page;
    page = nullptr;
    AppRouter::setInstance(previous);
}

// A navigation while the page's dialogs or menu are open closes them with the page: nothing waits
// in a loop of its own over a page that is gone.
TEST_F(FileBrowserPageTest, NavigatingAwayClosesThePagesOpenDialogs)
{
    RouteTable table;
    // One source serves each page the root route builds; its single entry is the row that the
    // Delete case acts on.
    auto source = std::make_shared<RootPageSource>();
    source->visibleEntries.append(newFileEntry(QStringLiteral("a.txt"), QStringLiteral("a.txt"), false));
    table.registerPage(QStringLiteral("/"),
        [&](const RouteMatch &) { return new FileBrowserPage(source, browser.get(), clipboard.get()); });
    table.registerPage(QStringLiteral("/about"), [](const RouteMatch &) { return new QWidget; });
    AppRouter *previous = AppRouter::instance();
    AppRouter router(table, &window);
    router.view()->resize(window.size());
    AppRouter::setInstance(&router);
    window.show();

    for (const QString &item :
        { QStringLiteral("New folder"), QStringLiteral("Upload files"), QStringLiteral("Delete") }) {
        SCOPED_TRACE(item.toStdString());
        router.go(QStringLiteral("/"));
        auto *shown = qobject_cast<FileBrowserPage *>(router.current()->page.data());
        ASSERT_TRUE(shown);
        // Becomes null when the dialog is destroyed, so the wait further down proves that the
        // dialog is gone and not merely hidden.
        QPointer<QDialog> dialog;
        if (item == QStringLiteral("Delete")) {
            shown->listingView()->setFocus();
            shown->listingView()->setCurrentIndex(shown->model()->index(0, 0));
            QTest::keyClick(shown->listingView(), Qt::Key_Delete);
            dialog = shown->findChild<DeleteConfirmDialog *>();
        } else {
            QToolButton *plus = nullptr;
            for (auto *button : shown->topBar()->findChildren<QToolButton *>())
                if (button->accessibleName() == QStringLiteral("Upload or create file/folder"))
                    plus = button;
            ASSERT_TRUE(plus);
            plus->click();
            // The click returns with the menu still open, so the menu can be fetched as the active
            // popup and its item triggered by text.
            QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            for (QAction *action : menu->actions())
                if (action->text() == item)
                    action->trigger();
            menu->close();
            if (item == QStringLiteral("New folder"))
                dialog = shown->findChild<NameDialog *>();
            else
                dialog = shown->findChild<QFileDialog *>();
        }
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        const bool picker = item == QStringLiteral("Upload files");
        if (picker) {
            // The picker still open a moment later: the overlay says what is coming.
            ASSERT_TRUE(QTest::qWaitFor([] { return loadingOverlayShown(); }, 5000));
            EXPECT_EQ(currentLoadingOverlay()->message(), QStringLiteral("Preparing to upload files"));
        }
        // A link from a second start, a sign-out: the stack is replaced while the dialog waits.
        router.go(QStringLiteral("/about"));
        // The dialog has to go with its page within five seconds. For the file picker the overlay
        // has to go too, or it would stay over the new page.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
        if (picker)
            EXPECT_TRUE(QTest::qWaitFor([] { return !loadingOverlayShown(); }, 5000));
    }
    AppRouter::setInstance(previous);
}

// Back on every page: Alt+Left, and Backspace unless a text field has the key.
TEST_F(FileBrowserPageTest, AltLeftAndBackspaceGoBackOnEveryPage)
{
    RootWindow root;
    root.routes().registerPage(QStringLiteral("/"), [](const RouteMatch &) { return new QWidget; });
    root.routes().registerPage(QStringLiteral("/about"), [](const RouteMatch &) {
        auto *page = new QWidget;
        page->setFocusPolicy(Qt::StrongFocus);
        (new QLineEdit(page))->setObjectName(QStringLiteral("field"));
        return page;
    });
    root.show();
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    root.router()->go(QStringLiteral("/"));

    struct Case
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool inField;
        int depthAfter;
    };
    // The push sets the depth to two, so going back gives one. Backspace inside the text field is
    // the case that must stay at two.
    for (const Case &c : { Case { "Alt+Left", Qt::Key_Left, Qt::AltModifier, false, 1 },
             Case { "Alt+Left from a field", Qt::Key_Left, Qt::AltModifier, true, 1 },
             Case { "Backspace", Qt::Key_Backspace, Qt::NoModifier, false, 1 },
             Case { "Backspace in a field edits it", Qt::Key_Backspace, Qt::NoModifier, true, 2 } }) {
        SCOPED_TRACE(c.name);
        root.router()->go(QStringLiteral("/"));
        root.router()->push(QStringLiteral("/about"));
        QWidget *page = root.router()->current()->page;
        auto *field = page->findChild<QLineEdit *>(QStringLiteral("field"));
        // Setting the text leaves the cursor at its end, so one Backspace turns "ab" into "a". The
        // check below shows that the field really received the key, and not just that navigation
        // was held back.
        field->setText(QStringLiteral("ab"));
        QWidget *target = c.inField ? static_cast<QWidget *>(field) : page;
        target->setFocus();
        QTest::keyClick(target, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(root.router()->depth(), c.depthAfter);
        if (c.inField && c.key == Qt::Key_Backspace)
            EXPECT_EQ(field->text(), QStringLiteral("a"));
    }
}

// What assistive technology meets: the covered page not at all, the row's painted check box as a
// check state whose toggle selects, and the sort button named after the order, its menu checked
// once per group.
TEST_F(FileBrowserPageTest, AssistiveTechnologyMeetsTheShownPageItsChecksAndTheSortOrder)
{
    RouteTable table;
    table.registerPage(
        QStringLiteral("/"), [](const RouteMatch &) { return new QLabel(QStringLiteral("root rows")); });
    table.registerPage(
        QStringLiteral("/about"), [](const RouteMatch &) { return new QLabel(QStringLiteral("on top")); });
    AppRouter router(table, &window);
    router.go(QStringLiteral("/"));
    router.push(QStringLiteral("/about"));
    QAccessibleInterface *stack = QAccessible::queryAccessibleInterface(router.view());
    ASSERT_TRUE(stack);
    // Two pages are stacked but one child is reported, and it has to be the current page. After
    // the pop the same must hold for the page uncovered.
    ASSERT_EQ(stack->childCount(), 1);
    EXPECT_EQ(stack->child(0)->object(), router.current()->page.data());
    router.pop();
    ASSERT_EQ(stack->childCount(), 1);
    EXPECT_EQ(stack->child(0)->object(), router.current()->page.data());

    makePage(folderSource(), 2);
    auto *model = page->model();
    // An invalid value means that no check box is offered at all, which differs from an unchecked
    // one. The unchecked state appears once selection mode is on.
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::CheckStateRole).isValid())
        << "no check box outside selection";
    browser->enableSelectionMode();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
    // Checking a row through the model, as an assistive tool would, has to reach the controller's
    // selection, and the row's description has to say that it is selected.
    ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(browser->selectedKeys(), QStringList { QStringLiteral("docs/reports/file-0001.txt") });
    EXPECT_TRUE(model->data(model->index(1, 0), Qt::AccessibleDescriptionRole)
                    .toString()
                    .contains(QStringLiteral("selected")));
    browser->clearSelection();

    const auto choose = [&](const QString &text) {
        for (QAction *action : page->toolbar()->sortMenu()->actions())
            if (action->text() == text)
                action->trigger();
    };
    const auto checked = [&] {
        QStringList texts;
        for (QAction *action : page->toolbar()->sortMenu()->actions())
            if (action->isChecked())
                texts.append(action->text());
        return texts;
    };
    // Texts come in menu order, direction before column, and the exact comparison also proves that
    // one item is checked in each group.
    EXPECT_EQ(checked(), (QStringList { "Ascending", "Name" }));
    // The direction is chosen first and has to survive the choice of column, so the button ends up
    // named "Size, Descending".
    choose(QStringLiteral("Descending"));
    choose(QStringLiteral("Size"));
    EXPECT_EQ(checked(), (QStringList { "Descending", "Size" }));
    EXPECT_EQ(page->toolbar()->sortButton()->text(), QStringLiteral("Size"));
    EXPECT_EQ(
        page->toolbar()->sortButton()->accessibleName(), QStringLiteral("Sorting options: Size, Descending"));
    while (browser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Cached mode hides "+": the empty state does not point at it.
TEST_F(FileBrowserPageTest, TheEmptyStateInCachedModeDoesNotMentionThePlusButton)
{
    makePage(std::make_shared<RootPageSource>(), 0);
    // Takes the message that is visible within the page, since a hidden one may still exist. An
    // empty string means that none was visible.
    const auto message = [&] {
        for (auto *empty : page->findChildren<EmptyStateMessage *>(QStringLiteral("emptyFolderView")))
            if (empty->isVisibleTo(page))
                return empty->messageText();
        return QString();
    };
    EXPECT_TRUE(message().contains(QLatin1Char('+'))) << message().toStdString();
    browser->setIndexMode(true);
    // Checked before the missing "+": with no visible message the text would be empty, and the
    // next check would pass without proving anything.
    EXPECT_FALSE(message().isEmpty());
    EXPECT_FALSE(message().contains(QLatin1Char('+'))) << message().toStdString();
    browser->setIndexMode(false);
}

// Each listing page asks the app lock once, after its first frame; showing it again (back on top)
// does not ask again.
TEST_F(FileBrowserPageTest, AsksTheAppLockOnceAfterItsFirstFrame)
{
    int asked = 0;
    FileBrowserPageServices services;
    services.appLockAfterFirstFrame = [&asked] { ++asked; };
    makePage(std::make_shared<RootPageSource>(), 1, services);
    // makePage shows the window but does not turn the event loop, so no frame has been handled yet
    // and the count must still be zero.
    EXPECT_EQ(asked, 0); // not before the frame
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 5000));
    page->hide();
    page->show();
    // Two turns of the event loop give a request caused by showing the page again time to arrive
    // before the count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);

    // A second page asks for itself.
    auto *other = new FileBrowserPage(folderSource(), browser.get(), clipboard.get(), services, &window);
    other->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 2; }, 5000));
    delete other;
}

} // namespace
} // namespace halvane
