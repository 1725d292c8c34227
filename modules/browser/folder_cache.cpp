/*
 * Holds loaded entries in one hash per folder and sorts them only when a sorted list is asked for.
 * Adding and removing just record what changed; sortedEntries() then merges in the new entries, or
 * sorts the whole folder again after a replacement or removal.
 */
#include "browser/folder_cache.h"

#include "browser/entry_completion.h"
#include "s3/replies/entry_name_order.h"

#include <algorithm>

namespace halvane {

namespace {

// Expects lower-cased names. The id settles ties such as "README" and "Readme", so the order
// doesn't depend on the hash's iteration order.
template <typename Item> bool sortsBefore(const Item &a, const Item &b)
{
    const bool folderA = a.entry->isFolder();
    if (folderA != b.entry->isFolder())
        return folderA;
    const int byName = compareLowerEntryNames(a.lowerName, b.lowerName);
    if (byName != 0)
        return byName < 0;
    return a.entry->id < b.entry->id;
}

} // namespace

void FolderCache::resetFolder(const QString &folderKey)
{
    // The folder stays known while empty, so containsFolder() returns true for it. Its key names
    // are kept.
    m_folders.insert(folderKey, Folder {});
}

void FolderCache::add(const FileEntryPtr &entry)
{
    // Creates the folder when it is not known yet. The entry must not be null.
    Folder &folder = m_folders[entryParentKey(*entry)];
    auto it = folder.entries.find(entry->id);
    if (it != folder.entries.end()) {
        *it = entry;
        // The sorted view still holds the old entry, perhaps under another name, and a merge could
        // not take it out.
        folder.resortAll = true;
    } else {
        folder.entries.insert(entry->id, entry);
        // Skipped while a full sort is pending, as that reads the hash. The lower-cased name is
        // taken now, so a later change of name in place doesn't move the entry.
        if (!folder.resortAll)
            folder.added.append({ entry->displayName().toLower(), entry });
    }
    if (entry->name)
        m_keyNames.insert(entry->id, *entry->name);
}

void FolderCache::remove(const QString &folderKey, const QString &key)
{
    auto folder = m_folders.find(folderKey);
    // Removing an unknown key costs no new sort. The key's display name stays in keyNames().
    if (folder != m_folders.end() && folder->entries.remove(key))
        folder->resortAll = true;
}

void FolderCache::clear()
{
    m_folders.clear();
    m_keyNames.clear();
}

FileEntryPtr FolderCache::find(const QString &folderKey, const QString &key) const
{
    const auto folder = m_folders.constFind(folderKey);
    // Null means either an unknown folder or an unknown key.
    return folder == m_folders.constEnd() ? nullptr : folder->entries.value(key);
}

qsizetype FolderCache::folderSize(const QString &folderKey) const
{
    const auto folder = m_folders.constFind(folderKey);
    return folder == m_folders.constEnd() ? 0 : folder->entries.size();
}

FileEntryList FolderCache::sortedEntries(const QString &folderKey)
{
    auto it = m_folders.find(folderKey);
    if (it == m_folders.end())
        return {};
    Folder &folder = *it;
    if (folder.resortAll) {
        folder.sorted.clear();
        folder.sorted.reserve(folder.entries.size());
        for (const FileEntryPtr &entry : std::as_const(folder.entries))
            folder.sorted.append({ entry->displayName().toLower(), entry });
        std::sort(folder.sorted.begin(), folder.sorted.end(), sortsBefore<Sorted>);
        folder.added.clear();
        folder.resortAll = false;
    } else if (!folder.added.isEmpty()) {
        // Both lists must follow the same order for the merge. With 1,000 sorted and 50 added
        // entries, only the 50 are sorted before one pass over 1,050.
        std::sort(folder.added.begin(), folder.added.end(), sortsBefore<Sorted>);
        QList<Sorted> merged;
        merged.reserve(folder.sorted.size() + folder.added.size());
        std::merge(std::make_move_iterator(folder.sorted.begin()), std::make_move_iterator(folder.sorted.end()),
            std::make_move_iterator(folder.added.begin()), std::make_move_iterator(folder.added.end()),
            std::back_inserter(merged), sortsBefore<Sorted>);
        folder.sorted = std::move(merged);
        folder.added.clear();
    }
    FileEntryList entries;
    entries.reserve(folder.sorted.size());
    for (const Sorted &item : std::as_const(folder.sorted))
        entries.append(item.entry);
    return entries;
}

} // namespace halvane
