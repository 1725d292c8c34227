/*
 * Carries out the actions on listing entries and on single object versions: opening, previewing,
 * downloading, zipping, the offline toggle, deleting and restoring. The functions share one
 * process-wide services object, which installEntryActionRunners() fills before it registers the
 * runners; most helpers read it again at each call. Version actions bypass the runner table:
 * runVersionAction() turns the version into an ordinary entry and hands it to the same open,
 * preview and download helpers. Dialogs and folder expansion finish later, so their callbacks
 * carry the data they need.
 */
#include "shell/entryactions/ui/entry_action_runners.h"
#include "shell/filebrowser/ui/file_fetch_progress_card.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "browser/entry_action_rules.h"
#include "browser/listings/folder_contents.h"
#include "browser/operations/storage_operations.h"
#include "core/settings/enum_labels.h"
#include "core/util/when_finished.h"
#include "profiles/exchange/connection_export.h"
#include "profiles/profile_state.h"
#include "shell/entryactions/ui/entry_action_icon.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/route_location.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_router.h"
#include "transfers/archive/entry_downloads.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/opening/entry_actions.h"
#include "transfers/opening/open_with_system.h"
#include "transfers/transfer_manager.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

bool isOfflinePage(const EntryActionRequest &r)
{
    // A request without a page counts as not offline.
    return r.page && r.page->isOffline();
}

// The folder the user picks, handed to `chosen`; nothing on cancel. The app's own picker runs
// without a loop of its own, parented, so a navigation that closes the page closes it too.
void pickFolder(QWidget *context, std::function<void(const QString &folder)> chosen)
{
    // An installed picker answers before it returns, so `chosen` runs inside this call. With the
    // dialog below it runs after pickFolder() has returned, so `chosen` must not refer to the
    // caller's locals.
    if (entryActionServices().pickFolder) {
        if (const std::optional<QString> folder = entryActionServices().pickFolder(context))
            chosen(*folder);
        return;
    }
    auto *dialog = new QFileDialog(context, QStringLiteral("Choose folder"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Nothing keeps a pointer to the dialog, so it deletes itself on closing, whether a folder was
    // picked or not.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is also the connection's context object, so the callback goes away with it.
    // Cancelling emits no fileSelected, and `chosen` is then never called.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString &folder) {
        if (!folder.isEmpty())
            chosen(folder);
    });
    dialog->open();
}

void openTransfersPanel()
{
    // The panel is optional; without it the "Transfers" button on error toasts does nothing.
    if (entryActionServices().openTransfersPanel)
        entryActionServices().openTransfersPanel();
}

EntryDownloadHooks downloadHooks()
{
    EntryDownloadHooks hooks;
    hooks.showToast = [](const QString &text) { showPlainToast(text); };
    // Errors carry a button to the transfers panel, unlike the two other messages.
    hooks.showErrorToast = [](const QString &text) {
        ToastOptions options;
        options.action = ToastAction { QStringLiteral("Transfers"), openTransfersPanel };
        showErrorToast(text, options);
    };
    hooks.showNotice = [](const QString &text) { showToast(text); };
    hooks.openTransfersPanel = openTransfersPanel;
    return hooks;
}

// "Download": the folder picker behind "Choose folder...", then every file into it. The version
// sheet comes here too, with an entry that names its version.
void downloadToChosenFolder(QWidget *context, const FileEntryList &entries, bool offlinePage,
    const std::optional<StorageProfile> &profile, BrowserController *browser)
{
    TransferManager *transfers = entryActionServices().transfers;
    // Checked before the picker opens, so the user isn't asked for a folder that can't be used. It
    // also makes the *profile in the callback below valid.
    if (!transfers || !profile)
        return;
    // Either object may be gone by the time a folder is chosen, and QPointer then turns null.
    // Without the manager the download is dropped; without the browser only the clearing of the
    // selection is skipped.
    QPointer<TransferManager> manager(transfers);
    QPointer<BrowserController> listing(browser);
    pickFolder(context, [manager, listing, entries, offlinePage, profile](const QString &folder) {
        if (!manager)
            return;
        FolderDownloadOptions options;
        options.offlinePage = offlinePage;
        // The lambda holds its own copy of the profile, because the options are moved into the
        // download and may be used after this callback ends.
        options.offlineCopyPath = [profile](const FileEntry &entry) { return offlineCopyPath(entry, *profile); };
        (void)downloadEntriesToFolder(*manager, entries, folder, std::move(options), downloadHooks());
        if (listing)
            listing->clearSelection();
    });
}

void downloadZip(const EntryActionRequest &r)
{
    TransferManager *transfers = entryActionServices().transfers;
    if (!transfers || !r.profile || !r.browser)
        return;
    const StorageProfile profile = *r.profile;
    // The share reference is passed on only for pages opened by share id; other pages, and
    // requests without a page, expand with nullopt.
    const std::optional<QString> shareId
        = r.page && r.page->isShareId() ? std::optional<QString>(r.page->shareRef) : std::nullopt;
    StorageOperations *operations = r.browser->services().storageOperations;
    if (!operations)
        return;
    // The selection is first expanded into a list of files asynchronously; the zip download gets
    // that list, not the selected entries.
    const QFuture<FileEntryList> expanded = expandEntriesForZip(*operations, profile, r.entries, shareId);
    ZipDownloadOptions options;
    // The folder's id stands in when it has no file path. Without an open folder the option keeps
    // its default.
    if (r.page && r.page->folder)
        options.pageFolderPath = r.page->folder->filePath.value_or(r.page->folder->id);
    options.targetFolder = entryActionServices().downloadsFolder ? entryActionServices().downloadsFolder()
                                                                 : downloadsDirectory();
    options.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The zip download starts only once the expansion has succeeded; a failed expansion shows its
    // error and starts nothing.
    whenFinished(
        expanded, transfers,
        [transfers, options](const FileEntryList &files) {
            (void)downloadEntriesAsZip(*transfers, files, options, downloadHooks());
        },
        [](const QString &error) { showErrorToast(error); });
}

// Built anew for each opening, so it picks up the services as they are at that moment. An unset
// opener falls back to openPathWithDesktop.
OpenWithSystemServices openServices()
{
    OpenWithSystemServices s;
    s.transfers = entryActionServices().transfers;
    s.watcher = entryActionServices().openedFiles;
    s.openWithSystem
        = entryActionServices().openWithSystem ? entryActionServices().openWithSystem : openPathWithDesktop;
    s.showToast = [](const QString &text) { showToast(text); };
    s.showFetchCard = showFileFetchProgressCard;
    return s;
}

void openWithSystem(
    const StorageProfile &profile, const FileEntryPtr &entry, bool offlinePage, bool watchChanges)
{
    // No transfer manager means no opening at all, even for an entry that has an offline copy.
    if (!entryActionServices().transfers)
        return;
    OpenWithSystemOptions options;
    options.watchChanges = watchChanges;
    options.offlinePage = offlinePage;
    options.offlineCopyPath = [profile](const FileEntry &e) { return offlineCopyPath(e, profile); };
    (void)openEntryWithSystem(openServices(), profile, entry, std::move(options));
}

void openPreviewOf(const StorageProfile &profile, const FileEntry &entry, const EntryPreviewRequest &request)
{
    // An installed opener gets the full request and replaces the route below.
    if (entryActionServices().openPreview) {
        entryActionServices().openPreview(profile, entry, request);
        return;
    }
    // The id is encoded to fit into a route path. With the text flag set the result is
    // "/preview/<encoded id>?forceTextPreview=1"; that flag is the only part of the request that
    // this route carries.
    QString location = QStringLiteral("/preview/") + encodeRoutePath(entry.id);
    if (request.forceTextPreview)
        location += QStringLiteral("?forceTextPreview=1");
    if (AppRouter *router = AppRouter::instance())
        router->push(location);
}

EntryPreviewRequest previewRequestFor(const EntryActionRequest &r)
{
    EntryPreviewRequest request;
    request.offlinePage = isOfflinePage(r);
    // Both kinds of share page, by data and by id, count as a shared link.
    request.sharedLinkPage = r.page && (r.page->isShareData() || r.page->isShareId());
    // The preview pages through the entries visible at this moment; without a page the list stays
    // empty.
    if (r.page)
        request.listing = r.page->visibleEntries;
    return request;
}

void toggleOffline(const EntryActionRequest &r)
{
    OfflineFilesController *controller = entryActionServices().offlineFiles;
    if (!controller)
        return;
    OfflinePageKind kind;
    kind.offlinePage = isOfflinePage(r);
    // Narrower than offlinePage: it needs the listing's kind itself to be the offline one.
    kind.rootOfflinePage = r.page && r.page->kind() == ListingKind::offline;
    // A folder with an empty id leaves the key unset, the same as no open folder.
    if (r.page && r.page->folder && !r.page->folder->id.isEmpty())
        kind.openFolderKey = r.page->folder->id;
    EntryActionHooks hooks;
    hooks.showToast = [](const QString &text) { showPlainToast(text); };
    hooks.showToastWithAction = [](const QString &text, const QString &label, std::function<void()> run) {
        ToastOptions options;
        options.action = ToastAction { label, std::move(run) };
        showToast(text, options);
    };
    hooks.showErrorToast = [](const QString &text) { showErrorToast(text); };
    hooks.openTransfersPanel = openTransfersPanel;
    BrowserController *browser = r.browser;
    // The request may come without a browser, so this hook and the next test the pointer when they
    // are called.
    hooks.clearSelection = [browser] {
        if (browser)
            browser->clearSelection();
    };
    hooks.removeEntriesFromListing = [browser](const FileEntryList &entries) {
        // Only the offline copies went: the objects stay, nothing to announce or sync.
        if (browser)
            browser->removeEntriesFromListing(
                entries, { .runAffectedSyncTasks = false, .sendRemovalNotice = false });
    };
    (void)toggleOfflineAction(*controller, r.entries, kind, hooks);
}

} // namespace

// The object is created on the first call and lives until the program ends. Before installation
// its pointers are null and its functions empty, which is why users test each one before calling
// it. Callers get a reference, so a change made through it is seen everywhere.
EntryActionServices &entryActionServices()
{
    static EntryActionServices services;
    return services;
}

void installEntryActionRunners(EntryActionServices services)
{
    using A = DriveContextAction;
    // Stored first, because the share and offline checks further down read the services back
    // through entryActionServices().
    entryActionServices() = std::move(services);
    auto &runners = entryActionRunners();
    // Opening and previewing work on the first entry only, whatever the size of the selection. The
    // runner does nothing when the selection is empty or no profile is set.
    runners[A::open] = [](const EntryActionRequest &r) {
        if (r.profile && !r.entries.isEmpty())
            openWithSystem(*r.profile, r.entries.first(), isOfflinePage(r), true);
    };
    runners[A::preview] = [](const EntryActionRequest &r) {
        if (r.profile && !r.entries.isEmpty())
            openPreviewOf(*r.profile, *r.entries.first(), previewRequestFor(r));
    };
    runners[A::previewAsText] = [](const EntryActionRequest &r) {
        if (!r.profile || r.entries.isEmpty())
            return;
        EntryPreviewRequest request = previewRequestFor(r);
        // Set on a copy of the normal preview request, so both preview actions agree on the page
        // flags and the listing.
        request.forceTextPreview = true;
        openPreviewOf(*r.profile, *r.entries.first(), request);
    };
    runners[A::playMultiple] = [](const EntryActionRequest &r) {
        // The whole selection travels as the route's extra data, not in its path.
        if (AppRouter *router = AppRouter::instance())
            router->push(QStringLiteral("/play"), r.entries);
    };
    runners[A::download] = [](const EntryActionRequest &r) {
        downloadToChosenFolder(r.context, r.entries, isOfflinePage(r), r.profile, r.browser);
    };
    runners[A::downloadZip] = downloadZip;
    // The runner keeps its own copy of the share function. Replacing the service later doesn't
    // change it until the runners are installed again, unlike the services that are looked up at
    // each run.
    if (const auto share = entryActionServices().shareEntries)
        runners[A::shareableLink] = [share](const EntryActionRequest &r) { share(r.entries); };
    if (entryActionServices().offlineFiles)
        runners[A::toggleOffline] = toggleOffline;
    else
        runners.erase(A::toggleOffline);
}

EntryActionRequest entryActionRequestFor(
    QWidget *context, const FileEntryList &entries, std::shared_ptr<ListingPageSource> page)
{
    FileBrowserContext &app = FileBrowserContext::ensure();
    EntryActionRequest request;
    request.entries = entries;
    request.context = context;
    // The profile is taken when the request is built, so a later profile switch doesn't alter it.
    request.profile = ProfileState::instance().current();
    request.browser = app.browser;
    request.clipboard = app.clipboard;
    // The active listing is asked for only when no page is given; in that case the context must
    // already have its browser, as the pointer is used unchecked.
    request.page = page ? std::move(page) : app.browser->activeListing();
    return request;
}

FileEntryPtr versionEntryFor(const ObjectVersionInfo &version, const QString &displayName)
{
    auto entry = makeFileEntry();
    entry->id = version.key;
    // Without a display name the last part of the key is used: "docs/a.txt" gives "a.txt". The
    // type below is derived from this name, so it has to be set first.
    entry->name = displayName.isEmpty() ? posixBasename(version.key) : displayName;
    entry->filePath = version.key;
    // Taken from the name shown, not from the key, since the key may be encrypted while the
    // display name is readable. An extension that maps to no type gives "file".
    entry->type = entryTypeForExtension(lowerExtension(*entry->name)).value_or(QStringLiteral("file"));
    entry->versionId = version.versionId;
    entry->file_size = version.size;
    entry->etag = version.etag;
    entry->updated_at = version.lastModified;
    return entry;
}

QList<VersionContextAction> versionActionsFor(
    const ObjectVersionInfo &version, const QString &displayName, bool hidePreviewActions)
{
    const FileEntryPtr entry = versionEntryFor(version, displayName);
    VersionActionValues values;
    values.isDeleteMarker = version.isDeleteMarker;
    values.isLatest = version.isLatest;
    // True for names whose extension isn't recognised as well, because versionEntryFor() falls
    // back to "file" for them.
    values.entryTypeIsFile = entry->type == QLatin1String("file");
    // With no isPreviewable function installed, every version counts as not previewable.
    values.previewable = entryActionServices().isPreviewable && entryActionServices().isPreviewable(*entry);
    values.hidePreviewActions = hidePreviewActions;
    return allowedVersionActions(values);
}

QString versionActionLabel(VersionContextAction action)
{
    // Only this label differs from the shared version labels.
    if (action == VersionContextAction::open)
        return QStringLiteral("Open externally");
    return versionContextActionLabel(action);
}

QMenu *versionActionsMenu(const VersionActionRequest &request, bool hidePreviewActions, QWidget *parent)
{
    using V = VersionContextAction;
    auto *menu = new QMenu(parent);
    for (const V action : versionActionsFor(request.version, request.displayName, hidePreviewActions)) {
        // Both preview actions reach the last branch and share one icon.
        const QString icon = action == V::open ? QStringLiteral("open-external")
            : action == V::download            ? QStringLiteral("download")
            : action == V::delete_             ? QStringLiteral("delete")
            : action == V::restore             ? QStringLiteral("restore")
                                               : QStringLiteral("preview");
        // Queued: the action runs once the menu has closed.
        menu->addAction(entryActionIcon(icon), versionActionLabel(action), menu, [request, action] {
            // The queued call holds copies of the request and the action and is delivered to qApp,
            // so it still runs if the menu has been destroyed by then.
            QMetaObject::invokeMethod(
                qApp, [request, action] { runVersionAction(action, request); }, Qt::QueuedConnection);
        });
    }
    // The menu belongs to `parent`; with a null parent the caller has to delete it.
    return menu;
}

void runVersionAction(VersionContextAction action, const VersionActionRequest &request)
{
    using V = VersionContextAction;
    const FileEntryPtr entry = versionEntryFor(request.version, request.displayName);
    switch (action) {
    case V::open:
        // The two flags say that this isn't an offline page and that changes to the opened file
        // aren't watched.
        openWithSystem(request.profile, entry, false, false);
        break;
    case V::preview:
    case V::previewAsText: {
        EntryPreviewRequest preview;
        preview.disableEdit = true;
        preview.disableLeftRightArrowOverlay = true;
        preview.forceTextPreview = action == V::previewAsText;
        // The version is the only item in the listing, so there is no neighbour to move to.
        preview.listing = { entry };
        openPreviewOf(request.profile, *entry, preview);
        break;
    }
    case V::download:
        // No browser is passed, so the listing's selection stays as it is after the download
        // starts.
        downloadToChosenFolder(request.context, { entry }, false, request.profile, nullptr);
        break;
    case V::delete_: {
        BrowserController *browser = request.browser;
        if (!browser)
            break;
        // Copied because the answer arrives after this function has returned and `request` may be
        // gone.
        const ObjectVersionInfo version = request.version;
        ConfirmDialogOptions options;
        options.icon = entryActionIcon(QStringLiteral("warning-orange"), QColor(0xFB, 0x8C, 0x00));
        // Only a delete marker that is also the latest version gets the note. An older marker, or
        // a latest version with real content, leaves it empty, since removing those doesn't bring
        // a hidden object back.
        const QString note = version.isLatest && version.isDeleteMarker
            ? QStringLiteral("Removing delete marker will undelete the object and make the latest version "
                             "visible again")
            : QString();
        whenFinished(showConfirmDialog(request.context, QStringLiteral("Delete permanently"), note,
                         QStringLiteral("Are you sure?"), options),
            browser, [browser, version](const std::optional<bool> &yes) {
                // A dialog that ends without an answer gives nullopt, which counts as "no"; only
                // an explicit yes deletes.
                if (yes.value_or(false))
                    browser->deleteVersionsConfirmed({ version });
            });
        break;
    }
    case V::restore:
        // Restoring runs at once, without the question that deletion asks here.
        if (request.browser)
            request.browser->restoreVersionsAction({ request.version });
        break;
    }
}

} // namespace halvane
