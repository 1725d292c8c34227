// The entry action sheet, the version sheet and the properties dialog as start-up wires them:
// every action reaches the feature that runs it, against s3rver and Swift's S3 layer.
#include "app_context.h"
#include "entry_action_wiring.h"
#include "shell/ui/routing/app_services.h"

#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/entries/entry_completion.h"
#include "browser/listing_page_source.h"
#include "browser/operations/storage_operations.h"
#include "browser/ui/delete_confirm_dialog.h"
#include "browser/ui/name_dialog.h"
#include "media/media_cache.h"
#include "media/ui/exif_dialog.h"
#include "profiles/profile_state.h"
#include "s3/peer_client.h"
#include "s3/requests/s3_client.h"
#include "shell/entryactions/ui/entry_action_runners.h"
#include "shell/entryactions/ui/entry_properties_dialog.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/entry_listing_view.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/route_table.h"
#include "shell/ui/window/root_window.h"
#include "support/s3rver_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/transfer_manager.h"
#include "transfers/transfer_peer_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace halvane {
// Runs entry actions through the start-up wiring and checks each by its effect: a route, a file on
// disk, a dialog, a toast or the clipboard. A test makes a bucket on a peer server, calls wire()
// with a profile for it, and then starts actions through the runner table, the page's sheet,
// runVersionAction or the properties dialog. Results may arrive later through the event loop, so
// they are polled for. The profile state, browser context and action services are reached through
// global accessors, so tests have to clean up what they leave there.
void registerEntryActionRoutes(RouteTable &table, const AppServices &services);
// Must agree with the definition: a changed parameter list there would surface here at link time.
void showPageEntryActions(FileBrowserPage &page, const FileEntryList &entries);
}

namespace {

// Polls until a visible top-level widget of type T exists and returns null after ms milliseconds.
// Hidden widgets are skipped, so a closed dialog that still exists is not taken for a new one. The
// loop does not stop at a match: if several are visible, the last one listed is returned.
template <typename T> T *waitForTopLevel(int ms = 30000)
{
    T *found = nullptr;
    QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *typed = qobject_cast<T *>(widget); typed && typed->isVisible())
                    found = typed;
            }
            return found != nullptr;
        },
        ms);
    return found;
}

// Rejects the visible top-level dialogs, as a user cancelling them would, then lets the event loop
// run so that queued follow-up work is handled before the next step.
void closeDialogs()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    QCoreApplication::processEvents();
}

// The app as start-up leaves it: one transfer manager, the app-wide browser, the root window.
class Wired : public testing::Test
{
protected:
    // Call it once the bucket exists and before any runner is used. The order inside matters: the
    // profile is set before the TransferManager is built on ProfileState, and wireEntryActions
    // receives the context that the steps before it have filled.
    void wire(const StorageProfile &current)
    {
        profile = current;
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        context.transfers = std::make_unique<TransferManager>(ProfileState::instance());
        makeListingObjects(context);
        wireEntryActions(context);
        // The desktop's calls are the only stand-ins: a chosen folder, a recorded open.
        downloads = makeTempDir(QStringLiteral("chosen"));
        // Kept apart from downloads so a test can tell which folder an action wrote to: the picked
        // one or the default one.
        zips = makeTempDir(QStringLiteral("zips"));
        entryActionServices().pickFolder = [this](QWidget *) { return std::optional<QString>(downloads); };
        entryActionServices().downloadsFolder = [this] { return std::optional<QString>(zips); };
        // Reports success without starting a program; the recorded path lets a test read the file
        // that would have been opened.
        entryActionServices().openWithSystem = [this](const QString &path) {
            opened = path;
            return true;
        };
        root.show();
    }
    // Dialogs go first, while the profile and the context they may use are still in place. Then
    // the shared profile state is emptied for the next test.
    void TearDown() override
    {
        closeDialogs();
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }

    // Builds a request as if the entries were listed on the root page, with exactly those entries
    // visible.
    EntryActionRequest requestFor(const FileEntryList &entries)
    {
        auto page = std::make_shared<RootPageSource>();
        page->visibleEntries = entries;
        return entryActionRequestFor(&root, entries, page);
    }

    // Declared before root, so the window and its children are destroyed first, while the transfer
    // manager held here still exists.
    AppContext context;
    RootWindow root;
    StorageProfile profile;
    QString downloads;
    QString zips;
    // Last path given to openWithSystem, empty until the first open.
    QString opened;
};

TEST_F(Wired, EachActionOfTheSheetReachesItsRunner)
{
    S3rverPeer &peer = S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("actions"));
    wire(profileFor(peer.access(), bucket));
    S3Client client = clientFor(peer.access());
    client.putObject(bucket, QStringLiteral("docs/a.txt"), "alpha");
    client.putObject(bucket, QStringLiteral("docs/b.txt"), "bravo");
    const FileEntryPtr a = newFileEntry(QStringLiteral("docs/a.txt"), QStringLiteral("docs/a.txt"), false);
    // These entries do not come from a listing, so the size is set by hand: 5 bytes, the length of
    // both "alpha" and "bravo".
    a->file_size = 5;
    const FileEntryPtr b = newFileEntry(QStringLiteral("docs/b.txt"), QStringLiteral("docs/b.txt"), false);
    b->file_size = 5;
    BrowserController *browser = FileBrowserContext::ensure().browser;
    AppRouter *router = root.router();

    // One action, the entries it is run on, and a check that its effect has arrived.
    struct Case
    {
        DriveContextAction action;
        FileEntryList entries;
        // Called again and again until it returns true or 30 seconds pass, so it must be harmless
        // to repeat. It refers to the test's locals and cannot outlive them.
        std::function<bool()> reached;
    };
    // The cases that end in a route each expect a different location, so a route left by an
    // earlier case cannot satisfy a later one.
    const QList<Case> cases = {
        { DriveContextAction::open, { a }, [&] { return !opened.isEmpty() && readFile(opened) == "alpha"; } },
        { DriveContextAction::preview, { a },
            [&] { return router->currentLocation() == QStringLiteral("/preview/docs/a.txt"); } },
        { DriveContextAction::previewAsText, { a },
            [&] {
                // The query is what separates this from the plain preview before it, which has the
                // same path.
                return router->currentLocation() == QStringLiteral("/preview/docs/a.txt?forceTextPreview=1");
            } },
        { DriveContextAction::playMultiple, { a, b },
            [&] { return router->currentLocation() == QStringLiteral("/play"); } },
        { DriveContextAction::download, { a, b },
            [&] {
                // Compares content and not mere existence, so a file that is still being written
                // does not count as done.
                return readFile(downloads + QStringLiteral("/a.txt")) == "alpha"
                    && readFile(downloads + QStringLiteral("/b.txt")) == "bravo";
            } },
        { DriveContextAction::downloadZip, { a, b },
            [&] {
                // The archive goes to the default downloads folder, not the picked one. Its name
                // is matched by pattern, with just the prefix and the ending fixed.
                return QDir(zips).entryList({ QStringLiteral("download_*.zip") }, QDir::Files).size() == 1;
            } },
        { DriveContextAction::toggleOffline, { b },
            [&] {
                // The offline keys are held as optionals, so the key is wrapped before the lookup.
                return entryActionServices().offlineFiles->offlineKeys().contains(
                    std::optional<QString>(QStringLiteral("docs/b.txt")));
            } },
        { DriveContextAction::rename, { a }, [&] { return waitForTopLevel<NameDialog>(100) != nullptr; } },
        { DriveContextAction::move, { a, b },
            [&] { return FileBrowserContext::ensure().clipboard->active(); } },
        { DriveContextAction::delete_, { a },
            [&] { return waitForTopLevel<DeleteConfirmDialog>(100) != nullptr; } },
        { DriveContextAction::deleteForever, { a },
            [&] { return waitForTopLevel<DeleteConfirmDialog>(100) != nullptr; } },
        { DriveContextAction::deleteVersionsForever, { a, b },
            [&] { return waitForTopLevel<DeleteAllVersionsDialog>(100) != nullptr; } },
        { DriveContextAction::showVersions, { a },
            [&] { return router->currentLocation().startsWith(QStringLiteral("/versions/")); } },
        { DriveContextAction::showInfo, { a },
            [&] { return waitForTopLevel<EntryPropertiesDialog>(100) != nullptr; } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumToName(c.action).toStdString());
        const auto runner = entryActionRunners().find(c.action);
        // Looked up with find so that a missing runner fails with the action's name from the
        // trace, where at() would throw.
        ASSERT_NE(runner, entryActionRunners().end());
        runner->second(requestFor(c.entries));
        EXPECT_TRUE(QTest::qWaitFor(c.reached, 30000));
        // Needed between cases: the delete dialog left open by delete_ would at once satisfy the
        // check for deleteForever, which waits for the same type.
        closeDialogs();
        // The move case leaves the clipboard active; it is emptied so that later cases start
        // without it.
        FileBrowserContext::ensure().clipboard->clearClipboardAndSelection();
    }

    // Restore runs through the browser's operation, which names itself on the overlay.
    QStringList overlays;
    QObject::connect(
        browser, &BrowserController::overlayShown, &root, [&](const QString &text) { overlays << text; });
    entryActionRunners().at(DriveContextAction::restoreVersion)(requestFor({ a }));
    // The overlay text is the whole check here: it shows that the operation was started, not that
    // a version came back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlays.contains(QStringLiteral("Restoring...")); }, 30000));

    // Share links are not built: the action has no runner, so the sheet never offers it.
    EXPECT_EQ(entryActionRunners().count(DriveContextAction::shareableLink), 0u);
    // Asks for the offered actions directly, without opening a sheet; result() waits until the
    // list is ready.
    const QList<DriveContextAction> offered
        = entryActionsFor({ a }, profile, RootPageSource(), false).result();
    EXPECT_FALSE(offered.contains(DriveContextAction::shareableLink));
    EXPECT_TRUE(offered.contains(DriveContextAction::preview));
    EXPECT_TRUE(offered.contains(DriveContextAction::toggleOffline));
}

TEST_F(Wired, TheListingOpensTheSheetFromARowAndFromTheSelectionBar)
{
    S3rverPeer &peer = S3rverPeer::shared();
    wire(profileFor(peer.access(), peer.createUniqueBucket(QStringLiteral("rows"))));
    RouteTable table;
    registerEntryActionRoutes(table, AppServices {});
    const FileEntryPtr file = newFileEntry(QStringLiteral("a.txt"), QStringLiteral("a.txt"), false);
    // The last argument marks a folder, which decides the download tiles checked below.
    const FileEntryPtr folder = newFileEntry(QStringLiteral("photos"), QStringLiteral("photos"), true);
    auto source = std::make_shared<RootPageSource>();
    source->visibleEntries = { file, folder };
    FileBrowserContext &app = FileBrowserContext::ensure();
    // The page's action sheets as the composition root hands them over.
    FileBrowserPageServices services;
    // The page has no sheet of its own to open; it calls this hook for the row button and for the
    // selection bar.
    services.showEntryActions = showPageEntryActions;
    FileBrowserPage page(source, app.browser, app.clipboard, services, &root);
    page.show();

    // A row's "more" button: the sheet of that entry.
    page.listingView()->onTrailingClicked(folder);
    EntryActionsSheet *sheet = waitForTopLevel<EntryActionsSheet>();
    ASSERT_NE(sheet, nullptr);
    // For a single entry the sheet is titled with its name, for several with their count, which is
    // how the two sheets are told apart.
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("photos"));
    EXPECT_TRUE(sheet->tileLabels().contains(QStringLiteral("Download (zip)")));
    // A folder is offered as a zip alone. The labels are compared whole, so "Download (zip)" does
    // not count as "Download".
    EXPECT_FALSE(sheet->tileLabels().contains(QStringLiteral("Download")));
    // Closed before the second sheet is opened, since the lookup by type would find this one as
    // well.
    sheet->reject();
    QCoreApplication::processEvents();

    // The selection bar's "Actions": the sheet of the selected entries.
    app.browser->toggleEntrySelection(*file);
    app.browser->toggleEntrySelection(*folder);
    QToolButton *actions = nullptr;
    // The bar's button is looked up by object name and waited for, as it may appear some time
    // after the selection changes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (actions = page.findChild<QToolButton *>(QStringLiteral("selectionActions"))) != nullptr;
        },
        5000));
    actions->click();
    sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The short inner wait keeps each attempt brief. The title is part of the condition,
            // so a sheet for another entry is passed over until the one for both entries is up.
            sheet = waitForTopLevel<EntryActionsSheet>(50);
            return sheet && sheet->windowTitle() == QStringLiteral("2 items selected");
        },
        10000));
    EXPECT_TRUE(sheet->tileLabels().contains(QStringLiteral("Move / Copy")));
    // Choosing move puts the two entries on the clipboard and does no more here; nothing is
    // pasted.
    sheet->choose(DriveContextAction::move);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.clipboard->active(); }, 5000));
    EXPECT_EQ(app.clipboard->entries().size(), 2);
    // The clipboard belongs to the shared browser context, so it must not stay active for the next
    // test.
    app.clipboard->clearClipboardAndSelection();
}

TEST_F(Wired, VersionSheetOpensAndDownloadsTheChosenVersion)
{
    SwiftS3Peer &peer = SwiftS3Peer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("verdl"));
    S3Client client = clientFor(peer.access());
    // Switched on before the first upload, so that the second one adds a version and does not
    // replace the first.
    client.setBucketVersioning(bucket, true);
    const QString key = QStringLiteral("notes/report.txt");
    // 70000 bytes against the 17 of the newer content, so size alone shows which version a file on
    // disk came from.
    const QByteArray first = patternBytes(70000);
    client.putObject(bucket, key, first);
    client.putObject(bucket, key, "the newer content");
    wire(profileFor(peer.access(), bucket));

    StorageOperations operations;
    const QList<ObjectVersionInfo> versions = operations.listVersionsOfKey(profile, key, false);
    ASSERT_EQ(versions.size(), 2);
    // The list runs from newest to oldest: index 0 is the latest version and index 1 the first
    // upload.
    const ObjectVersionInfo older = versions.at(1);
    ASSERT_FALSE(older.isLatest);
    // The comparison covers order as well as membership, so adding or moving an action for older
    // versions has to be reflected here.
    EXPECT_EQ(versionActionsFor(older, QStringLiteral("report.txt")),
        (QList<VersionContextAction> { VersionContextAction::open, VersionContextAction::preview,
            VersionContextAction::download, VersionContextAction::delete_, VersionContextAction::restore }));
    // Restoring is meant for bringing an older version back, so the latest one must not offer it.
    EXPECT_FALSE(versionActionsFor(versions.at(0), QStringLiteral("report.txt"))
                     .contains(VersionContextAction::restore));

    VersionActionRequest request;
    request.version = older;
    request.displayName = QStringLiteral("report.txt");
    request.context = &root;
    request.profile = profile;
    request.browser = FileBrowserContext::ensure().browser;
    runVersionAction(VersionContextAction::download, request);
    const QString target = downloads + QStringLiteral("/report.txt");
    // A missing file has size 0, so reaching 70000 serves as the sign that the transfer is
    // complete; the content is compared after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(target).size() == first.size(); }, 60000));
    EXPECT_EQ(readFile(target), first);

    runVersionAction(VersionContextAction::open, request);
    // Checks that a path was recorded before looking at its size, because opened stays empty until
    // the version has been fetched and handed over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !opened.isEmpty() && QFileInfo(opened).size() == first.size(); }, 60000));
    EXPECT_EQ(readFile(opened), first);

    // Delete asks first; the marker note is only for a latest delete marker.
    runVersionAction(VersionContextAction::delete_, request);
    ConfirmDialog *confirm = nullptr;
    // Polled, since the question may appear after runVersionAction has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (confirm = openConfirmDialog()) != nullptr; }, 5000));
    EXPECT_EQ(confirm->titleText(), QStringLiteral("Are you sure?"));
    EXPECT_TRUE(confirm->messageText().isEmpty());
    confirm->confirmButton()->click();
    // Each attempt lists the key's versions anew, and the deletion has arrived once the count
    // falls from 2 to 1.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return operations.listVersionsOfKey(profile, key, false).size() == 1; }, 30000));
}

TEST_F(Wired, PropertiesShowExifAndInvalidateTheStoredThumbnail)
{
    S3rverPeer &peer = S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("exif"));
    wire(profileFor(peer.access(), bucket));
    const QString jpeg = makeTempDir(QStringLiteral("jpeg")) + QStringLiteral("/cam.jpg");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(jpeg, "JPG"));
    // Needs the exiftool program on the machine. It writes the two tags the Exif dialog is
    // expected to show, and -overwrite_original keeps it from leaving a backup copy beside the
    // file.
    const ProcessResult tagged = runProcess(QStringLiteral("exiftool"),
        { QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Halvane Optics"),
            QStringLiteral("-Model=HX-1"), jpeg });
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err.toStdString();
    S3Client client = clientFor(peer.access());
    // Uploaded after tagging, so that the stored object carries the tags.
    client.putObject(bucket, QStringLiteral("photos/cam.jpg"), readFile(jpeg));
    const FileEntryPtr photo
        = newFileEntry(QStringLiteral("photos/cam.jpg"), QStringLiteral("photos/cam.jpg"), false);
    photo->file_size = QFileInfo(jpeg).size();

    buildEntryPropertiesText(&root, profile, photo);
    EntryPropertiesDialog *dialog = waitForTopLevel<EntryPropertiesDialog>();
    ASSERT_NE(dialog, nullptr);
    // Uses the same two flags as the cachedFilePath call further down, so the stored object and
    // the local file belong to the same thumbnail.
    const QString thumbKey = remoteThumbnailKey(*photo, false, true);
    // The thumbnail path has to be the last thing in the text; a property added after it would
    // break this check.
    EXPECT_TRUE(dialog->propertiesLabel()->text().endsWith(QStringLiteral("Thumbnail path: ") + thumbKey))
        << dialog->propertiesLabel()->text().toStdString();
    // Both accessors return null when the dialog was built without the button, so they are checked
    // before the clicks.
    ASSERT_NE(dialog->exifButton(), nullptr);
    ASSERT_NE(dialog->invalidateThumbnailButton(), nullptr);

    dialog->exifButton()->click();
    ExifDialog *exif = waitForTopLevel<ExifDialog>();
    ASSERT_NE(exif, nullptr);
    EXPECT_TRUE(exif->bodyText().contains(QStringLiteral("Halvane Optics")))
        << exif->bodyText().toStdString();
    EXPECT_TRUE(exif->bodyText().contains(QStringLiteral("HX-1")));
    exif->reject();

    // No local thumbnail: nothing to delete. With one, the stored object goes, then the file.
    dialog->invalidateThumbnailButton()->click();
    // The toast host may not exist yet, so it is tested for null before its text is read.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return ToastHost::instance()
                && ToastHost::instance()->text() == QStringLiteral("No thumbnail cache to delete.");
        },
        30000));
    const QString local = cachedFilePath(*photo, false, true, profileCacheScope(profile));
    // The cache folder may not exist yet, and writing the file would not create it.
    QDir().mkpath(QFileInfo(local).absolutePath());
    writeFile(local, "thumb");
    // Both copies are put in place, so the two checks after the toast show that each was really
    // removed.
    client.putObject(bucket, thumbKey, "thumb");
    dialog->invalidateThumbnailButton()->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return ToastHost::instance()
                && ToastHost::instance()->text() == QStringLiteral("Thumbnail cache deleted");
        },
        30000));
    EXPECT_FALSE(QFileInfo::exists(local));
    // headObject throws for an object that is not there, which makes the exception the proof of
    // removal.
    EXPECT_THROW(client.headObject(bucket, thumbKey), std::exception);

    // A plain file has neither button.
    closeDialogs();
    client.putObject(bucket, QStringLiteral("notes.txt"), "n");
    buildEntryPropertiesText(
        &root, profile, newFileEntry(QStringLiteral("notes.txt"), QStringLiteral("notes.txt"), false));
    EntryPropertiesDialog *plain = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            plain = waitForTopLevel<EntryPropertiesDialog>(50);
            // The entry id is part of the condition so that a properties dialog for the photo
            // cannot be mistaken for this one.
            return plain && plain->properties().entry->id == QStringLiteral("notes.txt");
        },
        30000));
    EXPECT_EQ(plain->exifButton(), nullptr);
    EXPECT_EQ(plain->invalidateThumbnailButton(), nullptr);
}

} // namespace
