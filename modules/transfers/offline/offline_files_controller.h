#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class OfflineFilesDatabase;
class StorageOperations;
class TransferManager;

// The keys kept offline and the making and removal of offline copies: each file downloaded to
// its offline copy path as an "offline" transfer, one after the other, and recorded with its
// folders in the offline table, in a tree rooted at the folder that was open. Lives on the UI
// thread.
class OfflineFilesController : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        TransferManager *transfers = nullptr;
        StorageOperations *operations = nullptr;
        // The offline table of the current profile.
        std::function<std::shared_ptr<OfflineFilesDatabase>()> database;
        // The folder of the offline copies (the support folder's "offline").
        std::function<QString()> offlineDir;
    };

    explicit OfflineFilesController(Services services, QObject *parent = nullptr);

    const QList<std::optional<QString>> &offlineKeys() const { return m_offlineKeys; }
    qint64 lastChangeMs() const { return m_lastChangeMs; }
    // A selection counts as offline when any of its keys is, or on the offline pages.
    bool selectionIsOffline(const FileEntryList &entries, bool offlinePage) const;

    // Fails with the first failed listing, download or row; what was recorded before stays.
    QFuture<void> makeEntriesOffline(const FileEntryList &entries, const std::optional<QString> &openFolderKey);
    // Removes the rows (and folders' contents) and the copies no other row uses.
    QFuture<void> removeOfflineCopies(const FileEntryList &entries);
    // A removed profile takes its keys with it.
    void clearOfflineKeys();

Q_SIGNALS:
    void changed();

private:
    struct Plan
    {
        FileEntryList files;
        QStringList folders; // relative keys, insertion order
    };
    Plan planOffline(const StorageProfile &profile, const FileEntryList &entries,
        const std::optional<QString> &openFolderKey) const;
    void addKey(const QString &key);

    Services m_services;
    QList<std::optional<QString>> m_offlineKeys;
    qint64 m_lastChangeMs;
};

// The parent key made relative to the open folder ("a/b" under open "a" is "b"); "." and the
// open folder itself are the top (empty).
QString relativeToOpenFolder(const QString &parentKey, const std::optional<QString> &openFolderKey);

} // namespace halvane
