#pragma once

#include "browser/file_entry.h"

#include <QHash>
#include <QString>

namespace halvane {

// Contents of every folder loaded so far (the root under the empty key) and the display name of
// every key put in. Each folder holds its entries in key order (a listing adds them in that order,
// so adding is appending) and keeps its sorted view and brings it up to date by merging what was
// added since, so paging through a long folder stays linear. The sorted view is handed out as a
// shared list (the page's visible list is the same buffer), and the key names are gathered only
// when asked: a large folder holds each entry once. UI thread only.
class FolderCache
{
public:
    // Empties one folder.
    void resetFolder(const QString &folderKey);
    // Into the folder of its parent key; replaces an entry of the same key.
    void add(const FileEntryPtr &entry);
    void remove(const QString &folderKey, const QString &key);
    void clear();

    bool containsFolder(const QString &folderKey) const { return m_folders.contains(folderKey); }
    FileEntryPtr find(const QString &folderKey, const QString &key) const;
    qsizetype folderSize(const QString &folderKey) const;
    // Folders first, then files, each in the one name order of listings; empty for an unknown folder.
    FileEntryList sortedEntries(const QString &folderKey);

    // Built from the cached entries and the names of entries dropped since.
    const QHash<QString, QString> &keyNames() const;

private:
    struct Sorted
    {
        QString lowerName;
        FileEntryPtr entry;
    };
    struct Folder
    {
        // By key: a sorted run, then what was added out of order since (keys may repeat
        // there until the next look-up puts them in order and keeps the newest).
        FileEntryList byId;
        qsizetype idSorted = 0;
        FileEntryList sorted;
        QList<Sorted> added; // since the last sort
        bool resortAll = false; // an entry was replaced or removed
    };
    // Puts byId in key order, one entry per key.
    void settleKeys(Folder &folder) const;
    static qsizetype keyIndex(const Folder &folder, const QString &key);
    // A named entry leaves the cache: its name stays in keyNames.
    void keepName(const FileEntryPtr &entry) const;
    Folder *settledFolder(const QString &folderKey) const;

    // The key index is settled lazily, from const look-ups too.
    mutable QHash<QString, Folder> m_folders;
    // Names of entries replaced or dropped from their folder, unless put in again since.
    mutable QHash<QString, QString> m_droppedNames;
    mutable QHash<QString, QString> m_keyNames;
    mutable bool m_keyNamesStale = false;
};

} // namespace halvane
