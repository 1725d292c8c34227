// The listing pages of the root window against s3rver: each page keeps its own listing, so after
// opening a folder and going back, new entries land at the root and show there without a refresh;
// a move from a folder shows on the root page below; a failed rename keeps its dialog open.
#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "browser/ui/name_dialog.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_store.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/browser_commands.h"
#include "shell/filebrowser/ui/entry_listing_view.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/filebrowser/ui/listing_toolbar.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/route_table.h"
#include "shell/ui/window/root_window.h"
#include "support/aws_cli.h"
#include "support/s3rver_peer.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_bytes_as_entry.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include "shell/ui/routing/app_services.h"

#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace halvane {
// Declared here in the outer namespace, before the unnamed one opens. Inside it these would name
// different, file-local functions that have no definition.
void registerFileBrowserRoutes(RouteTable &table, const AppServices &services);
void wireFileBrowserFeedback(FileBrowserContext &context, AppRouter &router);
namespace {

using test::S3rverPeer;

// Splits its state in two: the Suite objects live through all tests of this fixture, while the
// bucket, settings and root window are made anew for each test. Whatever a test changes on the
// shared controller must therefore be undone or reset.
class ListingPagesS3Test : public ::testing::Test
{
protected:
    // The routes wire the controller's reports once per run: one controller for every test.
    static void SetUpTestSuite()
    {
        suite = new Suite;
        // The index is created before the controller, which receives a pointer to it.
        suite->index = std::make_unique<FileIndexModel>(FileIndexModel::Services {
            .storageOperations = &suite->operations, .supportDir = suite->indexDir.path() });
        suite->browser = std::make_unique<BrowserController>(
            BrowserServices { .storageOperations = &suite->operations, .fileIndex = suite->index.get() });
        suite->clipboard = std::make_unique<EntryClipboard>(suite->browser.get());
        suite->browser->setClipboard(suite->clipboard.get());
        suite->manager = std::make_unique<TransferManager>(ProfileState::instance());
        // The lambda captures this plain pointer by value, since the unique_ptr itself cannot be
        // copied into it.
        TransferManager *transfers = suite->manager.get();
        // The controller's services hold storage operations and an index but no transfer manager,
        // so creating an empty file is passed in as a function that uploads through the suite's
        // manager.
        suite->browser->setEmptyFileCreator([transfers](const QString &name, const FileEntryPtr &folder) {
            return uploadBytesAsEntry(*transfers, name, folder);
        });
        // Installed once for the suite; SetUp later reads the same context through
        // FileBrowserContext::current().
        FileBrowserContext::install(suite->browser.get(), suite->clipboard.get(), suite->index.get());
    }

    static void TearDownTestSuite()
    {
        // Runs ~Suite, which fixes the order in which the shared objects go.
        delete suite;
        suite = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        peer = &S3rverPeer::shared();
        bucket = peer->createUniqueBucket(QStringLiteral("pages"));
        // The objects are put without a body. No folder objects are made: docs and other show up
        // as folders purely because keys start with those prefixes.
        for (const char *key : { "a.txt", "docs/inner.txt", "other/b.txt" })
            ASSERT_EQ(
                test::runAws(*peer, { "s3api", "put-object", "--bucket", bucket, "--key", key }).exitCode, 0);
        const QUrl endpoint(peer->endpoint());
        StorageProfile profile(bucket, peer->accessKey(), peer->secretKey(), peer->endpoint());
        profile.host = endpoint.host();
        profile.port = endpoint.port(80);
        profile.useSSL = false;
        profile.region = peer->region();
        profile.supportVersioning = false;
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        settings = std::make_unique<AppSettings>();
        settings->loadAppSettings(
            PreferencesStore::open(dir.filePath(QStringLiteral("shared_preferences.json"))));
        AppSettings::setInstance(settings.get());
        browser = suite->browser.get();
        // The controller still holds state from the previous test's bucket. It is reset after the
        // new profile is current and before a window can show anything from it.
        browser->resetForProfileSwitch();
        root = std::make_unique<RootWindow>();
        // Routes must be registered before go("/") below, which needs one to open.
        registerFileBrowserRoutes(root->routes(), AppServices {});
        // The index prompts and toasts, as the app wires them once for the run.
        wireFileBrowserFeedback(FileBrowserContext::current(), *root->router());
        root->show();
        root->activateWindow();
        // The tests send keys to the listing and check hasFocus(), and a widget has keyboard focus
        // only while its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
        root->router()->go(QStringLiteral("/"));
    }

    void TearDown() override
    {
        // The window and its pages go before the wait, but the controller belongs to the suite and
        // lives on. Its loading has to end here, or it would run into the next test.
        root.reset();
        while (browser->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        AppSettings::setInstance(nullptr);
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }

    // Returns null when the current route shows some other kind of page. It needs a current route,
    // which SetUp provides with go("/").
    FileBrowserPage *shownPage() const
    {
        return qobject_cast<FileBrowserPage *>(root->router()->current()->page.data());
    }

    // Names come back in display order, so comparing the list checks the sorting as well as the
    // content.
    static QStringList rows(FileBrowserPage *page)
    {
        QStringList names;
        for (int row = 0; row < page->model()->rowCount(); ++row)
            names.append(page->model()->entryAt(row)->displayName());
        return names;
    }

    // Waits until the page lists exactly these names (in the listing's order).
    static bool waitForRows(FileBrowserPage *page, const QStringList &expected)
    {
        // The names are read again on each poll. On timeout this returns false, and several
        // callers then print the rows they did see.
        return QTest::qWaitFor([&] { return rows(page) == expected; }, 30000);
    }

    // Reads the bucket through awscli, so tests can tell what is stored from what a page displays.
    // The sorted result includes placeholder keys such as made/.blank.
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

    // Enter on the row of that name: the user's way into a folder.
    void openByKeyboard(FileBrowserPage *page, const QString &name)
    {
        EntryListingView *view = page->listingView();
        // The row is looked up at the time of the call because new entries shift positions. A
        // missing name gives -1 and fails the assertion, which leaves this helper but not the test
        // that called it.
        const int row = rows(page).indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        // Focus and current row are set before the key is sent, because Return acts on the current
        // row.
        view->setFocus();
        view->setCurrentIndex(page->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
    }

    // "+" → the item → the name dialog filled and submitted; gives whether it closed.
    bool createThroughMenu(FileBrowserPage *page, const QString &item, const QString &name)
    {
        QToolButton *plus = nullptr;
        // The button shows no text to search for, so it is found by its accessible name.
        for (auto *button : page->topBar()->findChildren<QToolButton *>())
            if (button->accessibleName() == QStringLiteral("Upload or create file/folder"))
                plus = button;
        if (!plus) {
            ADD_FAILURE() << "no + button";
            return false;
        }
        plus->click();
        // The popup is read straight after the click, so the click has to return with the menu
        // already open.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            ADD_FAILURE() << "no menu";
            return false;
        }
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == item)
                chosen = action;
        // No failure is recorded here; the false result fails the ASSERT_TRUE around the call.
        if (!chosen)
            return false;
        chosen->trigger();
        // Triggering an action from code does not dismiss the menu as a mouse click would, so it
        // is closed by hand before the dialog is used.
        menu->close();
        auto *dialog = page->findChild<NameDialog *>();
        if (!dialog || !dialog->isVisible()) {
            ADD_FAILURE() << "no dialog";
            return false;
        }
        // The dialog may be deleted when it closes. The QPointer then turns null, and the wait
        // below accepts either that or a hidden dialog as closed.
        QPointer<NameDialog> open(dialog);
        dialog->nameField()->setText(name);
        dialog->submitButton()->click();
        return QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, 30000);
    }

    QTemporaryDir dir;
    S3rverPeer *peer = nullptr;
    QString bucket;
    std::unique_ptr<AppSettings> settings;
    // Not owned: points to the suite's controller and is set again in each SetUp.
    BrowserController *browser = nullptr;
    std::unique_ptr<RootWindow> root;

    struct Suite
    {
        // Declared first, so it is destroyed last: the directory the index was given is removed
        // after the index is gone.
        QTemporaryDir indexDir;
        StorageOperations operations;
        std::unique_ptr<FileIndexModel> index;
        std::unique_ptr<BrowserController> browser;
        std::unique_ptr<EntryClipboard> clipboard;
        std::unique_ptr<TransferManager> manager;
        // The controller goes before the index it reads.
        ~Suite()
        {
            // The manager and the clipboard go first; the clipboard was built with a pointer to
            // the controller, so it must not outlive it.
            manager.reset();
            clipboard.reset();
            browser.reset();
            index.reset();
        }
    };
    // A plain pointer, so that building and destroying the suite happen in the two suite methods
    // and not during static initialization or at exit.
    static inline Suite *suite = nullptr;
};

TEST_F(ListingPagesS3Test, AfterAFolderAndBackNewEntriesLandAtTheRootAndShowThere)
{
    FileBrowserPage *rootPage = shownPage();
    ASSERT_TRUE(rootPage);
    // Folders come before files, each group by name: docs and other, then a.txt.
    ASSERT_TRUE(waitForRows(rootPage, { "docs", "other", "a.txt" }))
        << rows(rootPage).join(u',').toStdString();

    openByKeyboard(rootPage, QStringLiteral("docs"));
    FileBrowserPage *docs = shownPage();
    // Opening a folder puts a new page on top; the root page remains underneath with its own
    // model.
    ASSERT_NE(docs, rootPage);
    ASSERT_TRUE(waitForRows(docs, { "inner.txt" })) << rows(docs).join(u',').toStdString();
    // Focus must move to the new listing, or the Alt+Left that follows would not be a real
    // keyboard path back.
    EXPECT_TRUE(docs->listingView()->hasFocus());

    // Back by the keyboard: the same root page, as it was.
    QTest::keyClick(docs->listingView(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_EQ(shownPage(), rootPage);
    // Checked without waiting: the rows are the ones the page kept, not the result of a new load.
    EXPECT_EQ(rows(rootPage), (QStringList { "docs", "other", "a.txt" }));

    ASSERT_TRUE(createThroughMenu(rootPage, QStringLiteral("New folder"), QStringLiteral("made")));
    ASSERT_TRUE(createThroughMenu(rootPage, QStringLiteral("Create file"), QStringLiteral("notes.txt")));
    // No reload is requested. The new entries are already sorted in: made falls between docs and
    // other, and notes.txt follows a.txt.
    EXPECT_EQ(rows(rootPage), (QStringList { "docs", "made", "other", "a.txt", "notes.txt" }));
    // A new folder is stored as a placeholder object, made/.blank, because a bucket holds keys and
    // not folders.
    EXPECT_EQ(
        storedKeys(), (QStringList { "a.txt", "docs/inner.txt", "made/.blank", "notes.txt", "other/b.txt" }));

    // Into another folder and back: its new folder lands there, not in the one left before.
    openByKeyboard(rootPage, QStringLiteral("other"));
    FileBrowserPage *other = shownPage();
    ASSERT_TRUE(waitForRows(other, { "b.txt" }));
    ASSERT_TRUE(createThroughMenu(other, QStringLiteral("New folder"), QStringLiteral("deeper")));
    EXPECT_EQ(rows(other), (QStringList { "deeper", "b.txt" }));
    // The prefix shows which folder the controller used: the key would start with docs/ or sit at
    // the root if it had kept an earlier page's location.
    EXPECT_TRUE(storedKeys().contains(QStringLiteral("other/deeper/.blank")));
}

TEST_F(ListingPagesS3Test, AMoveOutOfAFolderShowsOnTheRootPageBelow)
{
    FileBrowserPage *rootPage = shownPage();
    ASSERT_TRUE(waitForRows(rootPage, { "docs", "other", "a.txt" }));
    openByKeyboard(rootPage, QStringLiteral("docs"));
    FileBrowserPage *docs = shownPage();
    ASSERT_TRUE(waitForRows(docs, { "inner.txt" }));

    const FileEntryPtr inner = docs->model()->entryAt(0);
    // This entry gets a type but no id, unlike the "other/" destination in the failed move test.
    // It stands for the root, so docs/inner.txt becomes inner.txt.
    auto rootFolder = makeFileEntry();
    rootFolder->type = QStringLiteral("folder");
    QFuture<void> moved
        = docs->commands().moveOrCopyEntriesTo(rootFolder, EntryOperationKind::move, true, { inner });
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved.isFinished(); }, 30000));
    // Checked as soon as the move is finished, so the page must have dropped the row by then.
    EXPECT_TRUE(rows(docs).isEmpty());
    EXPECT_EQ(storedKeys(), (QStringList { "a.txt", "inner.txt", "other/b.txt" }));

    root->router()->pop();
    ASSERT_EQ(shownPage(), rootPage);
    // The row docs is still listed although no stored key starts with docs/ any more. The root
    // page had the moved entry added to its kept listing and was not loaded afresh from the
    // bucket.
    EXPECT_EQ(rows(rootPage), (QStringList { "docs", "other", "a.txt", "inner.txt" }));
}

TEST_F(ListingPagesS3Test, AFailedRenameKeepsTheDialogOpenAndTheListingAsItWas)
{
    FileBrowserPage *rootPage = shownPage();
    ASSERT_TRUE(waitForRows(rootPage, { "docs", "other", "a.txt" }));
    // Gone behind the app's back: the rename's copy fails.
    ASSERT_EQ(
        test::runAws(*peer, { "s3api", "delete-object", "--bucket", bucket, "--key", "a.txt" }).exitCode, 0);

    EntryListingView *view = rootPage->listingView();
    view->setFocus();
    // Row 2 is a.txt, after the folders docs (0) and other (1).
    view->setCurrentIndex(rootPage->model()->index(2, 0));
    QTest::keyClick(view, Qt::Key_F2);
    auto *dialog = rootPage->findChild<NameDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("a.txt"));
    dialog->nameField()->setText(QStringLiteral("b.txt"));
    bool finished = false;
    // Starts as true, so the check for false below passes only if the signal really reported a
    // failure.
    bool succeeded = true;
    // Connected before the click, so a result that arrives during the click is not missed.
    QObject::connect(dialog, &NameDialog::submitFinished, dialog, [&](bool ok) {
        finished = true;
        succeeded = ok;
    });
    dialog->submitButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(dialog->isVisible());
    // A failed rename must leave no entry behind for the dialog's caller to pick up.
    EXPECT_FALSE(dialog->createdEntry());
    EXPECT_FALSE(rows(rootPage).contains(QStringLiteral("b.txt")));
    EXPECT_FALSE(storedKeys().contains(QStringLiteral("b.txt")));
}

// A sort order switches to cached mode; after "Build" and the offer to display the results, the
// page shown lists them at once, without a trip away and back, even with another listing page made.
TEST_F(ListingPagesS3Test, CachedModeShowsTheBuiltIndexOnThePageShown)
{
    FileBrowserPage *rootPage = shownPage();
    ASSERT_TRUE(waitForRows(rootPage, { "docs", "other", "a.txt" }));
    // Another listing page exists (made before, as the search page is), not shown.
    FileBrowserPage hidden(std::make_shared<SearchPageSource>(), browser, nullptr);

    // The sort action is found by its visible text, and triggering it has the same effect as
    // choosing it in the menu.
    QAction *size = nullptr;
    for (QAction *action : rootPage->toolbar()->sortMenu()->actions())
        if (action->text() == QStringLiteral("Size"))
            size = action;
    ASSERT_TRUE(size);
    size->trigger();
    EXPECT_TRUE(browser->indexMode());
    ConfirmDialog *build = nullptr;
    // The lambda assigns the dialog as it polls, so build points to the dialog that ended the
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (build = openConfirmDialog()) != nullptr; }, 30000));
    EXPECT_EQ(build->confirmButton()->text(), QStringLiteral("Build"));
    // Remembers the first dialog, which may still be open for a moment after the click. The next
    // wait skips it; once it is deleted the pointer is null and any open dialog counts as the
    // second one.
    QPointer<ConfirmDialog> first(build);
    build->confirmButton()->click();
    ConfirmDialog *display = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (display = openConfirmDialog()) != nullptr && display != first.data(); }, 60000));
    display->confirmButton()->click();
    // Compares the count and not the names in order, because the listing is now sorted by size.
    // Three rows are docs, other and a.txt.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(rootPage).size() == 3; }, 30000))
        << rows(rootPage).join(u',').toStdString();
    EXPECT_EQ(shownPage(), rootPage);
    while (browser->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The controller is shared by the suite, so cached mode is switched off again once loading has
    // ended; otherwise the next test would start in it.
    browser->setIndexMode(false);
}

// A move that fails leaves what it did not move where the listing shows it.
TEST_F(ListingPagesS3Test, AFailedMoveKeepsItsEntriesListed)
{
    FileBrowserPage *rootPage = shownPage();
    ASSERT_TRUE(waitForRows(rootPage, { "docs", "other", "a.txt" }));
    ASSERT_EQ(test::runAws(*peer, { "s3api", "put-object", "--bucket", bucket, "--key", "ghost.txt" }).exitCode, 0);
    // The object was added outside the app, so the page has to be told to reload before it can
    // list it.
    browser->reloadEntries(rootPage->page());
    ASSERT_TRUE(waitForRows(rootPage, { "docs", "other", "a.txt", "ghost.txt" }));
    // Gone behind the app's back: the move stops at it, before "a.txt".
    ASSERT_EQ(
        test::runAws(*peer, { "s3api", "delete-object", "--bucket", bucket, "--key", "ghost.txt" }).exitCode, 0);
    // Taken by position from the list just confirmed: docs 0, other 1, a.txt 2, ghost.txt 3.
    const FileEntryPtr ghost = rootPage->model()->entryAt(3);
    const FileEntryPtr a = rootPage->model()->entryAt(2);
    auto other = makeFileEntry();
    // The destination id is the key prefix with its trailing slash.
    other->id = QStringLiteral("other/");
    other->type = QStringLiteral("folder");
    // The order of the list matters: ghost comes first, so the move fails on it before a.txt has
    // been touched.
    QFuture<void> moved = rootPage->commands().moveOrCopyEntriesTo(other, EntryOperationKind::move, true, { ghost, a });
    // Waits for the end of the move whether it worked or not; the future's result is not read
    // because a failure is expected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved.isFinished(); }, 30000));
    EXPECT_TRUE(storedKeys().contains(QStringLiteral("a.txt")));
    // Both conditions must hold at once, so a row that is present but about to be replaced by a
    // running load does not count.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(rootPage).contains(QStringLiteral("a.txt")) && !browser->isLoading(); }, 30000))
        << rows(rootPage).join(u',').toStdString();
}

} // namespace
} // namespace halvane
