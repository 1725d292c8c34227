#pragma once

#include "browser/file_entry.h"

#include <QHash>
#include <QString>

namespace halvane {

// Contents of every folder loaded so far (the root under the empty key) and the display name of
// every key put in. Each folder keeps its sorted view and brings it up to date by merging what was
// added since, so paging through a long folder stays linear. UI thread only.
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

    const QHash<QString, QString> &keyNames() const { return m_keyNames; }

private:
    struct Sorted
    {
        QString lowerName;
        FileEntryPtr entry;
    };
    struct Folder
    {
        QHash<QString, FileEntryPtr> entries;
        QList<Sorted> sorted;
        QList<Sorted> added; // since the last sort
        bool resortAll = false; // an entry was replaced or removed
    };

    QHash<QString, Folder> m_folders;
    QHash<QString, QString> m_keyNames;
};

} // namespace halvane
