#pragma once

#include "browser/file_entry.h"

namespace halvane {

class BrowserController;

// A new entry from elsewhere (a finished upload; a change from another device) into the open
// listings: it and the folders above it go into the cached folders, and a root or folder page
// showing one of them is derived again.
void insertReplicatedEntry(BrowserController &browser, const FileEntryPtr &entry);

} // namespace halvane
