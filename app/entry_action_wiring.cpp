#include "entry_action_wiring.h"

#include "sharing/sharing_services.h"
#include "sharing/ui/share_ui_actions.h"
#include "shell/ui/routing/app_router.h"

#include "app_context.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_cache_id.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "core/resources/app_directories.h"
#include "media/media_cache.h"
#include "media/preview_routing.h"
#include "media/ui/open_preview.h"
#include "media/ui/preview_routes.h"
#include "media/ui/thumbnail_invalidation.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_state.h"
#include "shell/entryactions/entry_properties.h"
#include "shell/entryactions/ui/entry_action_runners.h"
#include "shell/entryactions/ui/entry_properties_dialog.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/filebrowser/ui/file_browser_transfers.h"
#include "storage/offline_files_database.h"
#include "storage/share_entries_database.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/opening/opened_files_watcher.h"
#include "transfers/transfer_manager.h"

#include <QCursor>
#include <QDateTime>
#include <QMenu>

namespace halvane {

void makeListingObjects(AppContext &context)
{
    context.storageOperations = std::make_unique<StorageOperations>();
    context.shareEntries = std::make_unique<ShareEntriesDatabase>(appSupportFolder());
    context.fileIndex = std::make_unique<FileIndexModel>(
        FileIndexModel::Services { .storageOperations = context.storageOperations.get() });
    context.browser = std::make_unique<BrowserController>(
        BrowserServices { .storageOperations = context.storageOperations.get(),
            .fileIndex = context.fileIndex.get(),
            .shareEntries = context.shareEntries.get(),
            .offlineFiles = currentProfileOfflineTable });
    context.clipboard = std::make_unique<EntryClipboard>(context.browser.get());
    context.browser->setClipboard(context.clipboard.get());
    // The one offline controller of the run, which the rows' badges follow too.
    OfflineFilesController::Services offline;
    offline.transfers = context.transfers.get();
    offline.operations = context.storageOperations.get();
    offline.database = currentProfileOfflineTable;
    offline.offlineDir = [] { return offlineDir(); };
    context.offlineFiles = std::make_unique<OfflineFilesController>(std::move(offline));
    context.openedFiles = std::make_unique<OpenedFilesWatcher>(systemClock());

    context.fileBrowser.browser = context.browser.get();
    context.fileBrowser.clipboard = context.clipboard.get();
    context.fileBrowser.fileIndex = context.fileIndex.get();
    context.fileBrowser.offlineFiles = context.offlineFiles.get();
    // Code that reads the app-wide context (rows' badges, the folder pickers) reads these.
    FileBrowserContext::install(context.browser.get(), context.clipboard.get(), context.fileIndex.get());
    FileBrowserContext::current().offlineFiles = context.offlineFiles.get();
}

void wireEntryActions(AppContext &context)
{
    TransferManager *transfers = context.transfers.get();
    BrowserController *browser = context.browser.get();
    OpenedFilesWatcher *watcher = context.openedFiles.get();
    OfflineFilesController *offlineFiles = context.offlineFiles.get();

    EntryActionServices services;
    services.transfers = transfers;
    services.offlineFiles = offlineFiles;
    services.openedFiles = watcher;
    services.isPreviewable = [](const FileEntry &entry) { return isPreviewable(entry); };
    services.openPreview
        = [](const StorageProfile &profile, const FileEntry &entry, const EntryPreviewRequest &request) {
              setPreviewListing({ request.listing, request.offlinePage, request.sharedLinkPage });
              OpenPreviewOptions options;
              options.forceTextPreview = request.forceTextPreview;
              options.disableEdit = request.disableEdit;
              options.disableLeftRightArrowOverlay = request.disableLeftRightArrowOverlay;
              options.offlinePage = request.offlinePage;
              openPreview(profile, entry, options);
          };
    services.openTransfersPanel = [] { openTransfersPanel(); };
    if (SharingServices *sharing = context.sharing.get()) {
        services.shareEntries = [sharing](const FileEntryList &entries) {
            openShareFlow(*sharing, entries, [](const QString &location, std::any extra) {
                if (AppRouter *router = AppRouter::instance())
                    router->push(location, std::move(extra));
            });
        };
    }
    installEntryActionRunners(std::move(services));

    entryPropertiesMedia().canMakeThumbnail
        = [](const QString &extension) { return canMakeThumbnail(extension); };
    entryPropertiesMedia().remoteThumbnailKey
        = [](const FileEntry &entry, bool isRclone) { return remoteThumbnailKey(entry, isRclone, true); };
    entryPropertiesActions().showExif
        = [preview = &context.preview](const FileEntryPtr &entry, QWidget *parent) {
              showExifDialogForEntry(*preview, *entry,
                  parent && parent->window() ? parent->window()->height() * 8 / 10 : 600, parent);
          };
    entryPropertiesActions().invalidateThumbnail
        = [](const StorageProfile &profile, const FileEntryPtr &entry) {
              (void)invalidateThumbnail(profile, *entry);
          };

    // The preview page's app bar: the entry's sheet without the preview actions, or the sheet of
    // the version it shows.
    PreviewViewerContext &preview = context.preview;
    preview.showEntryActions = [](QWidget *parent, const FileEntry &entry) {
        (void)showEntryActions(entryActionRequestFor(parent, { makeFileEntry(entry) }), true);
    };
    preview.showVersionActions = [browser](QWidget *parent, const FileEntry &entry) {
        const auto profile = ProfileState::instance().current();
        if (!profile)
            return;
        VersionActionRequest request;
        request.version.key = entry.id;
        request.version.lastModified = QDateTime::currentDateTime();
        request.version.versionId = entry.versionId.value_or(QString());
        request.displayName = entry.displayName();
        request.context = parent;
        request.profile = *profile;
        request.browser = browser;
        QMenu *menu = versionActionsMenu(request, true, parent);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(QCursor::pos());
    };
    preview.openExternally = [](QWidget *parent, const FileEntry &entry) {
        EntryActionRequest request = entryActionRequestFor(parent, { makeFileEntry(entry) });
        const auto runner = entryActionRunners().find(DriveContextAction::open);
        if (runner != entryActionRunners().end())
            runner->second(request);
    };
}

} // namespace halvane
