/*
 * Wires the shared browser objects together and hands them out through one static context.
 * ensure() builds the set unless a controller is already installed, and attachTransfers() calls it
 * first, so the offline controller can borrow the browser's storage operations. The offline table
 * is passed on as a function, which lets its users ask for the current profile's table at the time
 * they need it.
 */
#include "shell/filebrowser/file_browser_context.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_cache_id.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "browser/operations/storage_operations.h"
#include "core/resources/app_directories.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_state.h"
#include "storage/offline_files_database.h"
#include "transfers/offline/offline_files_controller.h"
#include "transfers/transfer_manager.h"
#include "transfers/upload_bytes_as_entry.h"

#include <QPointer>

#include <stdexcept>

namespace halvane {

namespace {

// One store of the per-profile offline tables for the listing and the offline copies alike,
// made on first use (the support folder is known only once start-up has prepared it).
std::shared_ptr<OfflineFilesStore> offlineStore()
{
    static const auto store = std::make_shared<OfflineFilesStore>(appSupportFolder());
    return store;
}

std::shared_ptr<OfflineFilesDatabase> currentOfflineTable()
{
    // The profile is read on each call, so after a profile switch the same function leads to the
    // new profile's table. A caller that holds on to the result stays with the old one.
    return offlineStore()->perProfileEntriesDatabase(profileStorageId(currentProfile()));
}

} // namespace

std::shared_ptr<OfflineFilesDatabase> currentProfileOfflineTable()
{
    return currentOfflineTable();
}

FileBrowserContext &FileBrowserContext::current()
{
    static FileBrowserContext context;
    return context;
}

FileBrowserContext &FileBrowserContext::ensure()
{
    auto &context = current();
    if (!context.browser) {
        // Lives as long as the process: pages and transfers keep pointers to them.
        static StorageOperations operations;
        // The order matters: each object points to ones made before it. Statics are destroyed in
        // reverse order, so the browser goes before the index and operations it uses.
        static FileIndexModel fileIndex(FileIndexModel::Services { .storageOperations = &operations });
        static BrowserController browser(
            BrowserServices { .storageOperations = &operations, .fileIndex = &fileIndex, .offlineFiles = currentOfflineTable });
        static EntryClipboard clipboard(&browser);
        browser.setClipboard(&clipboard);
        context.browser = &browser;
        context.clipboard = &clipboard;
        context.fileIndex = &fileIndex;
    }
    return context;
}

void FileBrowserContext::attachTransfers(TransferManager *transfers)
{
    auto &context = ensure();
    // A second call changes nothing while the first controller lives, even if it brings another
    // manager.
    if (context.offlineFiles)
        return;
    OfflineFilesController::Services services;
    services.transfers = transfers;
    services.operations = context.browser->services().storageOperations;
    services.database = currentOfflineTable;
    services.offlineDir = [] { return offlineDir(); };
    context.offlineFiles = new OfflineFilesController(std::move(services), transfers);
    // "Create file" stores its empty object through the transfers.
    QPointer<TransferManager> manager(transfers);
    // The browser can outlive the manager, so the callback holds a guarded pointer and returns a
    // failed future once the manager is gone.
    context.browser->setEmptyFileCreator([manager](const QString &name, const FileEntryPtr &folder) {
        if (!manager)
            return QtFuture::makeExceptionalFuture<FileEntryPtr>(
                std::make_exception_ptr(std::runtime_error("The transfers have ended")));
        return uploadBytesAsEntry(*manager, name, folder);
    });
    // The manager deletes the controller as its child. Clearing the pointer avoids a dangling one
    // and lets a later attachTransfers() set up a new controller.
    QObject::connect(context.offlineFiles, &QObject::destroyed, [] { current().offlineFiles = nullptr; });
}

void FileBrowserContext::install(BrowserController *browser, EntryClipboard *clipboard, FileIndexModel *fileIndex)
{
    // Leaves offlineFiles as it was. Installing a null browser makes the next ensure() put the
    // app's own objects back.
    current().browser = browser;
    current().clipboard = clipboard;
    current().fileIndex = fileIndex;
}

} // namespace halvane
