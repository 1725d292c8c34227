#include "shell/filebrowser/file_browser_context.h"

#include "browser/browser_controller.h"
#include "browser/entry_clipboard.h"
#include "browser/operations/storage_operations.h"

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
        static BrowserController browser(BrowserServices { .storageOperations = &operations });
        static EntryClipboard clipboard(&browser);
        browser.setClipboard(&clipboard);
        context.browser = &browser;
        context.clipboard = &clipboard;
    }
    return context;
}

void FileBrowserContext::install(BrowserController *browser, EntryClipboard *clipboard)
{
    current().browser = browser;
    current().clipboard = clipboard;
}

} // namespace halvane
