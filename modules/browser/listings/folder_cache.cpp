#include "browser/listings/folder_cache.h"

#include "browser/entries/entry_completion.h"
#include "s3/replies/entry_name_order.h"

#include <algorithm>
#include <iterator>

namespace halvane {

namespace {

bool sortsBefore(const QString &lowerA, const FileEntry &a, const QString &lowerB, const FileEntry &b)
{
    const bool folderA = a.isFolder();
    if (folderA != b.isFolder())
        return folderA;
    const int byName = compareLowerEntryNames(lowerA, lowerB);
    if (byName != 0)
        return byName < 0;
    return a.id < b.id;
}

bool keyBefore(const FileEntryPtr &a, const FileEntryPtr &b)
{
    return a->id < b->id;
}

} // namespace

void FolderCache::keepName(const FileEntryPtr &entry) const
{
    if (entry->name) {
        m_droppedNames.insert(entry->id, *entry->name);
        m_keyNamesStale = true;
    }
}

void FolderCache::settleKeys(Folder &folder) const
{
    FileEntryList &ids = folder.byId;
    if (folder.idSorted == ids.size())
        return;
    // Stable: of entries with one key, the one added last stays last.
    std::stable_sort(ids.begin() + folder.idSorted, ids.end(), keyBefore);
    std::inplace_merge(ids.begin(), ids.begin() + folder.idSorted, ids.end(), keyBefore);
    qsizetype kept = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i + 1 < ids.size() && ids[i]->id == ids[i + 1]->id) {
            keepName(ids[i]);
            folder.resortAll = true;
            continue;
        }
        if (kept != i)
            ids[kept] = std::move(ids[i]);
        ++kept;
    }
    ids.resize(kept);
    folder.idSorted = kept;
}

qsizetype FolderCache::keyIndex(const Folder &folder, const QString &key)
{
    const auto it = std::lower_bound(folder.byId.cbegin(), folder.byId.cend(), key,
        [](const FileEntryPtr &entry, const QString &k) { return entry->id < k; });
    return it != folder.byId.cend() && (*it)->id == key ? it - folder.byId.cbegin() : -1;
}

FolderCache::Folder *FolderCache::settledFolder(const QString &folderKey) const
{
    const auto it = m_folders.find(folderKey);
    if (it == m_folders.end())
        return nullptr;
    settleKeys(*it);
    return &*it;
}

void FolderCache::resetFolder(const QString &folderKey)
{
    if (Folder *old = settledFolder(folderKey))
        for (const FileEntryPtr &entry : std::as_const(old->byId))
            keepName(entry);
    m_folders.insert(folderKey, Folder {});
}

void FolderCache::add(const FileEntryPtr &entry)
{
    Folder &folder = m_folders[entryParentKey(*entry)];
    const bool inOrder = folder.idSorted == folder.byId.size()
        && (folder.byId.isEmpty() || folder.byId.constLast()->id < entry->id);
    folder.byId.append(entry);
    if (inOrder)
        folder.idSorted = folder.byId.size();
    if (!folder.resortAll)
        folder.added.append({ entry->displayName().toLower(), entry });
    if (entry->name && !m_droppedNames.isEmpty())
        m_droppedNames.remove(entry->id);
    m_keyNamesStale = true;
}

void FolderCache::remove(const QString &folderKey, const QString &key)
{
    Folder *folder = settledFolder(folderKey);
    if (!folder)
        return;
    const qsizetype at = keyIndex(*folder, key);
    if (at < 0)
        return;
    keepName(folder->byId.at(at));
    folder->byId.removeAt(at);
    folder->idSorted = folder->byId.size();
    folder->resortAll = true;
}

void FolderCache::clear()
{
    m_folders.clear();
    m_droppedNames.clear();
    m_keyNames.clear();
    m_keyNamesStale = false;
}

const QHash<QString, QString> &FolderCache::keyNames() const
{
    if (m_keyNamesStale) {
        for (auto it = m_folders.begin(); it != m_folders.end(); ++it)
            settleKeys(*it);
        m_keyNames = m_droppedNames;
        for (const Folder &folder : std::as_const(m_folders))
            for (const FileEntryPtr &entry : folder.byId)
                if (entry->name)
                    m_keyNames.insert(entry->id, *entry->name);
        m_keyNamesStale = false;
    }
    return m_keyNames;
}

FileEntryPtr FolderCache::find(const QString &folderKey, const QString &key) const
{
    const Folder *folder = settledFolder(folderKey);
    if (!folder)
        return nullptr;
    const qsizetype at = keyIndex(*folder, key);
    return at < 0 ? nullptr : folder->byId.at(at);
}

qsizetype FolderCache::folderSize(const QString &folderKey) const
{
    const Folder *folder = settledFolder(folderKey);
    return folder ? folder->byId.size() : 0;
}

FileEntryList FolderCache::sortedEntries(const QString &folderKey)
{
    auto it = m_folders.find(folderKey);
    if (it == m_folders.end())
        return {};
    Folder &folder = *it;
    settleKeys(folder);
    const auto before = [](const Sorted &a, const Sorted &b) {
        return sortsBefore(a.lowerName, *a.entry, b.lowerName, *b.entry);
    };
    if (folder.resortAll) {
        QList<Sorted> all;
        all.reserve(folder.byId.size());
        for (const FileEntryPtr &entry : std::as_const(folder.byId))
            all.append({ entry->displayName().toLower(), entry });
        std::sort(all.begin(), all.end(), before);
        folder.sorted.clear();
        folder.sorted.reserve(all.size());
        for (Sorted &item : all)
            folder.sorted.append(std::move(item.entry));
        folder.added.clear();
        folder.resortAll = false;
    } else if (!folder.added.isEmpty()) {
        // Each new entry finds its place by binary search, so only those few compare with the
        // whole folder (and only they need a lower-case name kept).
        std::sort(folder.added.begin(), folder.added.end(), before);
        FileEntryList merged;
        merged.reserve(folder.sorted.size() + folder.added.size());
        auto from = folder.sorted.cbegin();
        const auto end = folder.sorted.cend();
        for (Sorted &item : folder.added) {
            const auto at = std::upper_bound(
                from, end, item, [](const Sorted &value, const FileEntryPtr &entry) {
                    return sortsBefore(value.lowerName, *value.entry, entry->displayName().toLower(), *entry);
                });
            std::copy(from, at, std::back_inserter(merged));
            merged.append(std::move(item.entry));
            from = at;
        }
        std::copy(from, end, std::back_inserter(merged));
        folder.sorted = std::move(merged);
        folder.added.clear();
    }
    return folder.sorted;
}

} // namespace halvane
