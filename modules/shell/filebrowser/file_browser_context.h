#pragma once

#include <memory>

namespace halvane {

class BrowserController;
class EntryClipboard;
class FileIndexModel;
class OfflineFilesController;
class OfflineFilesDatabase;
class StorageOperations;
class TransferManager;

// The browser state every listing page of a root window reads. The app makes one on first use;
// tests and screenshots install their own.
struct FileBrowserContext
{
    BrowserController *browser = nullptr;
    EntryClipboard *clipboard = nullptr;
    // The per-profile file index behind cached mode and search; made with the controller.
    FileIndexModel *fileIndex = nullptr;
    // The keys kept offline (rows show a badge); set by start-up once the transfers exist.
    OfflineFilesController *offlineFiles = nullptr;

    static FileBrowserContext &current();
    // Makes the app-wide controller, clipboard and file index when none are installed.
    static FileBrowserContext &ensure();
    static void install(BrowserController *browser, EntryClipboard *clipboard, FileIndexModel *fileIndex = nullptr);
    // Start-up, once the run's transfer manager exists: the offline copies are made through it.
    // The controller is the manager's child.
    static void attachTransfers(TransferManager *transfers);
};

// The offline-files table of the current profile, from the run's one store of them.
std::shared_ptr<OfflineFilesDatabase> currentProfileOfflineTable();

} // namespace halvane
