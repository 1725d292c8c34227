#include "entry_action_wiring.h"

#include "app_context.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_cache_id.h"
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
#include "storage/offline_files_database.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/opening/opened_files_watcher.h"
#include "transfers/transfer_manager.h"

#include <QCursor>
#include <QDateTime>
#include <QMenu>

namespace halvane {

void wireEntryActions(AppContext &context)
{
    TransferManager *transfers = context.transfers.get();
    BrowserController *browser = FileBrowserContext::ensure().browser;

    // Lives as long as the manager it downloads through.
    auto *watcher = new OpenedFilesWatcher(systemClock(), transfers);
    // The one offline controller of the run, which the rows' badges follow too.
    FileBrowserContext::attachTransfers(transfers);
    OfflineFilesController *offlineFiles = FileBrowserContext::current().offlineFiles;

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
    installEntryActionRunners(std::move(services));

    entryPropertiesMedia().canMakeThumbnail
        = [](const QString &extension) { return canMakeThumbnail(extension); };
    entryPropertiesMedia().remoteThumbnailKey
        = [](const FileEntry &entry, bool isRclone) { return remoteThumbnailKey(entry, isRclone, true); };
    entryPropertiesActions().showExif = [](const FileEntryPtr &entry, QWidget *parent) {
        showExifDialogForEntry(
            *entry, parent && parent->window() ? parent->window()->height() * 8 / 10 : 600, parent);
    };
    entryPropertiesActions().invalidateThumbnail
        = [](const StorageProfile &profile, const FileEntryPtr &entry) {
              (void)invalidateThumbnail(profile, *entry);
          };

    // The preview page's app bar: the entry's sheet without the preview actions, or the sheet of
    // the version it shows.
    PreviewViewerContext &preview = previewAppHooks();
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
