#pragma once

#include <memory>

namespace halvane {

class BrowserController;
class EntryClipboard;
class FileIndexModel;
class StorageOperations;

// The browser state every listing page of a root window reads. The app makes one on first use;
// tests and screenshots install their own.
struct FileBrowserContext
{
    BrowserController *browser = nullptr;
    EntryClipboard *clipboard = nullptr;
    // The per-profile file index behind the search page and the cached mode.
    FileIndexModel *fileIndex = nullptr;

    static FileBrowserContext &current();
    // Makes the app-wide controller and clipboard when none are installed.
    static FileBrowserContext &ensure();
    static void install(BrowserController *browser, EntryClipboard *clipboard, FileIndexModel *fileIndex = nullptr);
};

} // namespace halvane
