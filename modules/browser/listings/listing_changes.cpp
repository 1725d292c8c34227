/*
 * Carries a change, entries leaving or one arriving, to the places that hold listings: the folder
 * cache, the index of the current profile and the visible page. The cache is changed before the
 * page, because a folder page backed by it is recomputed from it; other pages have their visible
 * list edited directly. Index writes run as futures whose failures are logged, so neither function
 * waits for them or reports them to its caller. Both finish by marking the listing as changed.
 */
#include "browser/listings/listing_changes.h"

#include "browser/browser_controller.h"
#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_row_map.h"
#include "browser/file_index_model.h"
#include "core/logging/logger.h"
#include "profiles/profile_state.h"

#include <QSet>

namespace halvane {

namespace {

// Null when there is no index model or when finding the profile or its database throws. Callers
// then skip the index, and the cache and page are still updated.
std::shared_ptr<FileIndexDatabase> currentIndex(BrowserController &browser)
{
    FileIndexModel *index = browser.services().fileIndex;
    if (!index)
        return nullptr;
    try {
        const StorageProfile profile
            = browser.services().profile ? browser.services().profile() : currentProfile();
        return index->database(profile);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Without a context: the controller may be gone when the write ends, and logging is thread-safe.
void logTableFailure(QFuture<void> write, BrowserController &)
{
    write.onFailed([](const std::exception &error) {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Updating the file index failed: ") + QString::fromUtf8(error.what()));
    });
}

// These kinds show the contents of one folder, which is what the folder cache can answer for.
bool isFolderPage(const ListingPageSource &page)
{
    return page.kind() == ListingKind::root || page.kind() == ListingKind::folder;
}

QString pageFolderKey(const ListingPageSource &page)
{
    // A page without a folder gets the empty key, under which the cache holds the root.
    return page.folder ? page.folder->id : QString();
}

// In cached mode a folder page is answered from the index, not the folder cache: the entry is
// put into its visible list directly, in the order of listings.
void upsertVisible(ListingPageSource &page, const FileEntryPtr &entry)
{
    // The old record goes first, so a replacement does not show twice and a renamed entry can move
    // to its new place.
    page.visibleEntries.removeIf([&](const FileEntryPtr &shown) { return shown->id == entry->id; });
    const auto before = [](const FileEntryPtr &a, const FileEntryPtr &b) {
        if (a->isFolder() != b->isFolder())
            return a->isFolder();
        return a->displayName().toLower() < b->displayName().toLower();
    };
    // Entries with an equal folded name stay ahead of the new one: "B" put into files "a", "b",
    // "c" lands between "b" and "c".
    const auto at = std::upper_bound(page.visibleEntries.begin(), page.visibleEntries.end(), entry, before);
    page.visibleEntries.insert(at, entry);
}

} // namespace

void removeEntriesFromListing(BrowserController &browser, const std::shared_ptr<ListingPageSource> &given,
    const FileEntryList &entries, const ListingRemovalOptions &options)
{
    if (entries.isEmpty())
        return;
    const std::shared_ptr<ListingPageSource> page = given ? given : browser.activeListing();
    if (options.runAffectedSyncTasks) {
        // A set, so that several files removed from one folder announce it once. A removed folder
        // stands for itself, not for its parent.
        QSet<QString> folders;
        for (const FileEntryPtr &entry : entries) {
            const QString path = entry->filePath.value_or(entry->id);
            folders.insert(entry->isFolder() ? path : parentPathOrEmpty(path));
        }
        for (const QString &folder : std::as_const(folders)) {
            // The signal takes an entry, and only the path is at hand here, so the path serves as
            // both id and file path.
            auto affected = makeFileEntry();
            affected->id = folder;
            affected->filePath = folder;
            affected->type = QStringLiteral("folder");
            Q_EMIT browser.syncTasksAffected(affected, true);
        }
    }
    // Both signals go out before the cache is changed, so a directly connected slot still finds
    // the entries there.
    if (options.sendRemovalNotice)
        Q_EMIT browser.entriesRemoved(entries);

    QSet<QString> keys;
    const std::shared_ptr<FileIndexDatabase> index = currentIndex(browser);
    for (const FileEntryPtr &entry : entries) {
        browser.folderCache().remove(entryParentKey(*entry), entry->id);
        keys.insert(entry->id);
        if (index)
            logTableFailure(index->deleteEntryRow(entry->id), browser);
    }
    if (page) {
        // The page is rebuilt only if it is a folder page outside index mode and its folder is
        // cached; otherwise the keys are filtered out in place. The removal from the cache above
        // has to come first, or the rebuilt page would show the entries again.
        if (!isFolderPage(*page) || browser.indexMode()
            || !browser.folderCache().containsFolder(pageFolderKey(*page)))
            page->visibleEntries.removeIf(
                [&keys](const FileEntryPtr &entry) { return keys.contains(entry->id); });
        else
            browser.cacheEntryInFolder(*page);
    }
    browser.markListingChanged();
}

void insertReplicatedEntry(BrowserController &browser, const std::shared_ptr<ListingPageSource> &context,
    const FileEntryPtr &entry, const EntryNameDecoder *names)
{
    if (!entry)
        return;
    const std::shared_ptr<ListingPageSource> page = context ? context : browser.activeListing();
    FileEntryList chain;
    try {
        chain = ancestorFolderEntries(*entry, names);
    } catch (const std::exception &) {
        // No profile to name the folders with: the entry's own folder still gets it.
    }
    // The entry stands last, after the folders above it. If those could not be named, the chain is
    // the entry alone.
    chain.append(entry);

    QSet<QString> touchedFolders;
    QList<EntryRow> rows;
    FolderCache &cache = browser.folderCache();
    for (const FileEntryPtr &item : std::as_const(chain)) {
        // The cache is asked for the folder before adding, because add would create a missing one,
        // and a folder holding just this entry would then pass for a loaded one.
        const QString parent = entryParentKey(*item);
        const bool isEntry = item == entry;
        // A folder already cached keeps its record; the new entry replaces an older one.
        if (cache.containsFolder(parent) && (isEntry || !cache.find(parent, item->id)))
            cache.add(item);
        // Noted even when the folder is not cached. For "a/b/f" the chain can touch the root, "a"
        // and "a/b", so a page on the root may gain the folder "a".
        touchedFolders.insert(parent);
        rows.append(entryRowOf(*item));
    }
    // The whole chain goes in as one write, including items whose folder is not cached.
    if (const std::shared_ptr<FileIndexDatabase> index = currentIndex(browser))
        logTableFailure(index->insertEntryRows(rows), browser);

    if (page) {
        if (isFolderPage(*page) && touchedFolders.contains(pageFolderKey(*page))) {
            const QString folderKey = pageFolderKey(*page);
            if (!browser.indexMode() && cache.containsFolder(folderKey)) {
                browser.cacheEntryInFolder(*page);
            } else {
                for (const FileEntryPtr &item : std::as_const(chain)) {
                    // A folder already on the page keeps its record, while the arriving entry
                    // replaces the one shown under its key.
                    const bool shown = std::any_of(page->visibleEntries.begin(), page->visibleEntries.end(),
                        [&](const FileEntryPtr &visible) { return visible->id == item->id; });
                    if (entryParentKey(*item) == folderKey && (item == entry || !shown))
                        upsertVisible(*page, item);
                }
            }
        } else if (page->kind() == ListingKind::recent && !entry->isFolder()) {
            // Taking out the older record first moves a file that is already listed to the top
            // instead of showing it twice.
            page->visibleEntries.removeIf([&](const FileEntryPtr &shown) { return shown->id == entry->id; });
            page->visibleEntries.prepend(entry);
        }
    }
    browser.markListingChanged();
}

} // namespace halvane
