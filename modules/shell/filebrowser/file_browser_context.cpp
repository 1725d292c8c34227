#include "shell/filebrowser/file_browser_context.h"

#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "browser/storage_operations.h"

namespace halvane {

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
        static FileIndexModel fileIndex(FileIndexModel::Services { .storageOperations = &operations });
        static BrowserController browser(
            BrowserServices { .storageOperations = &operations, .fileIndex = &fileIndex });
        static EntryClipboard clipboard(&browser);
        browser.setClipboard(&clipboard);
        context.browser = &browser;
        context.clipboard = &clipboard;
        context.fileIndex = &fileIndex;
    }
    return context;
}

void FileBrowserContext::install(BrowserController *browser, EntryClipboard *clipboard, FileIndexModel *fileIndex)
{
    current().browser = browser;
    current().clipboard = clipboard;
    current().fileIndex = fileIndex;
}

} // namespace halvane
