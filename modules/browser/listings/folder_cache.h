#pragma once

#include "browser/file_entry.h"

#include <QHash>
#include <QString>

namespace halvane {

// Contents of every folder loaded so far (the root under the empty key) and the display name of
// every key put in. Each folder finds its entries by key in a hash and keeps its sorted view up
// to date by merging in what was added since: a listing page arrives sorted by name, so it lands
// at the end of the view and the work per page does not grow with what is already loaded. The
// sorted view is handed out as a shared list (the page's visible list is the same buffer); the
// caller lets go of its copy before the next merge, or the merge copies it. The key names are
// gathered only when asked. UI thread only.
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
        QHash<QString, FileEntryPtr> byKey;
        FileEntryList sorted;
        // Since the last merge: entries put in (some may have been replaced again since) and
        // entries replaced or removed that may still stand in the sorted view.
        QList<Sorted> added;
        FileEntryList dropped;
    };
    // A named entry leaves the cache: its name stays in keyNames.
    void keepName(const FileEntryPtr &entry) const;
    static void merge(Folder &folder);

    QHash<QString, Folder> m_folders;
    // Names of entries replaced or dropped from their folder, unless put in again since.
    mutable QHash<QString, QString> m_droppedNames;
    mutable QHash<QString, QString> m_keyNames;
    mutable bool m_keyNamesStale = false;
};

} // namespace halvane
