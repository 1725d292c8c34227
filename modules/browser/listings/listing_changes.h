#pragma once

#include "browser/entries/entry_names.h"
#include "browser/file_entry.h"

#include <memory>

namespace halvane {

class BrowserController;
class ListingPageSource;

// What a removal does beside taking the entries out of the listing.
struct ListingRemovalOptions
{
    // The sync tasks whose folder the entries left are run (BrowserController::syncTasksAffected).
    bool runAffectedSyncTasks = true;
    // The other devices of the account are told (BrowserController::entriesRemoved). Off for
    // removals that came from them, and where the objects stay (the offline page, a restore).
    bool sendRemovalNotice = true;
};

// Entries leave the listing: out of the folder cache, out of the current profile's "entries"
// table (their own rows only, by key) and out of the page (recomputed from the cache for a root
// or folder page outside cached mode). The page is the given one, else the active one.
void removeEntriesFromListing(BrowserController &browser, const std::shared_ptr<ListingPageSource> &page,
    const FileEntryList &entries, const ListingRemovalOptions &options = {});

// A completed entry from another device of the account: it and the folders above it go into
// the cached folders and the "entries" table, and the page (the given one, else the active one)
// shows it when it lists its folder; the recent page gets files at its top. Announces nothing.
// `names` decodes the ancestors' paths (the current profile's decoder when none is given).
void insertReplicatedEntry(BrowserController &browser, const std::shared_ptr<ListingPageSource> &context,
    const FileEntryPtr &entry, const EntryNameDecoder *names = nullptr);

} // namespace halvane
