/*
 * Keeps a hash of entries for each folder as the truth and brings a sorted view up to date from it
 * lazily. Adding and removing change the hash at once and leave notes in two pending lists;
 * sortedEntries has merge apply those notes to the view and empty them. Names of entries that
 * leave a folder are set aside, so that keyNames, rebuilt on demand behind a stale flag, still
 * knows them. A replaced or removed entry must reach the dropped list, or it would linger in the
 * view.
 */
#include "browser/listings/folder_cache.h"

#include "browser/entries/entry_completion.h"
#include "s3/replies/entry_name_order.h"

#include <QSet>

#include <algorithm>

namespace halvane {

namespace {

// The id breaks ties between names that compare equal, so distinct keys have one definite place.
// The binary searches rely on that to find an entry exactly where it was put.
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

QString lowerNameOf(const FileEntry &entry)
{
    return entry.displayName().toLower();
}

// Where `item` stands or would stand in `sorted`; each probe folds one name.
qsizetype sortedPosition(const FileEntryList &sorted, const QString &lowerName, const FileEntry &item)
{
    // Gives sorted.size() when every entry sorts before the item, so the result needs a range
    // check before it serves as an index.
    const auto at = std::lower_bound(sorted.cbegin(), sorted.cend(), &item,
        [&lowerName](const FileEntryPtr &value, const FileEntry *target) {
            return sortsBefore(lowerNameOf(*value), *value, lowerName, *target);
        });
    return at - sorted.cbegin();
}

} // namespace

void FolderCache::keepName(const FileEntryPtr &entry) const
{
    if (entry->name) {
        m_droppedNames.insert(entry->id, *entry->name);
        m_keyNamesStale = true;
    }
}

void FolderCache::resetFolder(const QString &folderKey)
{
    // The names are saved first, because the insert below lets go of the old hash, view and
    // pending lists together.
    const auto it = m_folders.constFind(folderKey);
    if (it != m_folders.cend())
        for (const FileEntryPtr &entry : it->byKey)
            keepName(entry);
    // The folder stays known while empty, so containsFolder still answers true for it.
    m_folders.insert(folderKey, Folder {});
    m_keyNamesStale = true;
}

void FolderCache::add(const FileEntryPtr &entry)
{
    // Creates the folder if it is not cached yet; a caller that wants to touch loaded folders only
    // has to ask containsFolder first.
    Folder &folder = m_folders[entryParentKey(*entry)];
    FileEntryPtr &slot = folder.byKey[entry->id];
    // The old entry is noted as dropped even when it is the very one being added: merge takes it
    // out of the view and puts it back from the added list.
    if (slot) {
        keepName(slot);
        folder.dropped.append(std::move(slot));
    }
    slot = entry;
    folder.added.append({ lowerNameOf(*entry), entry });
    // A named entry now supplies the name itself. An unnamed replacement leaves the old name here,
    // so keyNames goes on giving the last known one.
    if (entry->name && !m_droppedNames.isEmpty())
        m_droppedNames.remove(entry->id);
    m_keyNamesStale = true;
}

void FolderCache::remove(const QString &folderKey, const QString &key)
{
    const auto it = m_folders.find(folderKey);
    if (it == m_folders.end())
        return;
    const auto found = it->byKey.find(key);
    if (found == it->byKey.end())
        return;
    // The name is read before the pointer is moved out, and the pointer is moved before its hash
    // node goes.
    keepName(*found);
    it->dropped.append(std::move(*found));
    it->byKey.erase(found);
    m_keyNamesStale = true;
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
        // Dropped names go in first, so the name of a cached entry wins over an older one for the
        // same key.
        m_keyNames = m_droppedNames;
        for (const Folder &folder : m_folders)
            for (const FileEntryPtr &entry : folder.byKey)
                if (entry->name)
                    m_keyNames.insert(entry->id, *entry->name);
        m_keyNamesStale = false;
    }
    return m_keyNames;
}

FileEntryPtr FolderCache::find(const QString &folderKey, const QString &key) const
{
    const auto it = m_folders.constFind(folderKey);
    return it == m_folders.cend() ? nullptr : it->byKey.value(key);
}

qsizetype FolderCache::folderSize(const QString &folderKey) const
{
    const auto it = m_folders.constFind(folderKey);
    return it == m_folders.cend() ? 0 : it->byKey.size();
}

void FolderCache::merge(Folder &folder)
{
    FileEntryList &sorted = folder.sorted;
    // Entries replaced or removed leave the view; each is found by binary search, and only an
    // entry renamed in place since it was sorted in needs a scan.
    if (!folder.dropped.isEmpty()) {
        QSet<const FileEntry *> pending;
        // An entry put in and dropped again between two merges never reached the view; knowing
        // these spares a full scan for each.
        for (const Sorted &item : std::as_const(folder.added))
            pending.insert(item.entry.get());
        QSet<const FileEntry *> gone;
        qsizetype first = sorted.size();
        for (const FileEntryPtr &entry : std::as_const(folder.dropped)) {
            qsizetype at = sortedPosition(sorted, lowerNameOf(*entry), *entry);
            if ((at == sorted.size() || sorted.at(at) != entry) && !pending.contains(entry.get())) {
                const auto it = std::find(sorted.cbegin(), sorted.cend(), entry);
                at = it - sorted.cbegin();
            }
            // The position only sets where the sweep below starts. Removal goes by pointer, so a
            // neighbour standing at this place is not taken out.
            if (at < sorted.size()) {
                gone.insert(entry.get());
                first = std::min(first, at);
            }
        }
        if (!gone.isEmpty()) {
            const auto from = sorted.begin() + first;
            sorted.erase(std::remove_if(from, sorted.end(),
                             [&gone](const FileEntryPtr &e) { return gone.contains(e.get()); }),
                sorted.end());
        }
        folder.dropped.clear();
    }
    // Only what still stands for its key; then sorted, then merged from where the first one
    // goes (a page in name order goes at the end, after a binary search).
    QList<Sorted> &added = folder.added;
    if (added.isEmpty())
        return;
    // If one key was put in as X and then as Y, the hash holds Y and the note for X goes.
    added.erase(std::remove_if(added.begin(), added.end(),
                    [&folder](const Sorted &item) {
                        const auto it = folder.byKey.constFind(item.entry->id);
                        return it == folder.byKey.cend() || *it != item.entry;
                    }),
        added.end());
    // One key put in twice with the same entry: keep one.
    const auto before = [](const Sorted &a, const Sorted &b) {
        return sortsBefore(a.lowerName, *a.entry, b.lowerName, *b.entry);
    };
    if (!std::is_sorted(added.cbegin(), added.cend(), before))
        std::sort(added.begin(), added.end(), before);
    added.erase(std::unique(added.begin(), added.end(),
                    [](const Sorted &a, const Sorted &b) { return a.entry == b.entry; }),
        added.end());
    if (added.isEmpty())
        return;
    const Sorted &head = added.constFirst();
    const qsizetype start = sortedPosition(sorted, head.lowerName, *head.entry);
    const qsizetype oldSize = sorted.size();
    // Example: view [a, d] with added [b, c] has start 1. From the back, d moves to slot 3, c goes
    // to 2 and b to 1, while a is never touched.
    sorted.resize(oldSize + added.size());
    // From the back, so each entry moves once.
    qsizetype write = sorted.size() - 1;
    qsizetype read = oldSize - 1;
    // The folded name of the entry being read is kept, since several added entries may be compared
    // with it.
    QString readLower = read >= start ? lowerNameOf(*sorted.at(read)) : QString();
    // Once the added entries are used up, write equals read and the remaining old entries already
    // stand in their places.
    for (qsizetype from = added.size() - 1; from >= 0; --write) {
        Sorted &item = added[from];
        if (read >= start && sortsBefore(item.lowerName, *item.entry, readLower, *sorted.at(read))) {
            sorted[write] = std::move(sorted[read]);
            --read;
            if (read >= start)
                readLower = lowerNameOf(*sorted.at(read));
        } else {
            sorted[write] = std::move(item.entry);
            --from;
        }
    }
    added.clear();
}

FileEntryList FolderCache::sortedEntries(const QString &folderKey)
{
    const auto it = m_folders.find(folderKey);
    if (it == m_folders.end())
        return {};
    merge(*it);
    return it->sorted;
}

} // namespace halvane
