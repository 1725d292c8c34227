#include "shell/filebrowser/replicated_entry.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"

namespace halvane {

void insertReplicatedEntry(BrowserController &browser, const FileEntryPtr &entry)
{
    if (!entry)
        return;
    // Folders made by a folder upload have no object of their own: they appear with their first file.
    FileEntryList ancestors;
    try {
        ancestors = ancestorFolderEntries(*entry);
    } catch (const std::exception &) {
        // No current profile to decrypt the names with: the entry's own folder still gets it.
    }
    for (const FileEntryPtr &folder : std::as_const(ancestors)) {
        const QString parent = entryParentKey(*folder);
        if (browser.folderCache().containsFolder(parent) && !browser.folderCache().find(parent, folder->id))
            browser.insertEntryIntoListing(folder);
    }
    browser.insertEntryIntoListing(entry);
}

} // namespace halvane
