#pragma once

#include "browser/entries/entry_names.h"
#include "browser/toast_kind.h"
#include "profiles/storage_profile.h"
#include "storage/entry_row.h"
#include "storage/file_index_database.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class PreferencesStore;
class S3Client;
class StorageOperations;

// A confirmation the index asks for before it builds or refreshes itself.
struct IndexPrompt
{
    QString title;
    QString message;
    QString confirmText;
    bool confirmIcon = false;

    bool operator==(const IndexPrompt &) const = default;
};

// The owner of the per-profile file index ("file-entries-2.sql") and its rebuild. UI thread only;
// listing and writing run on workers.
class FileIndexModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBatchSize = 1000;
    static constexpr qint64 kStaleAfterMs = 3600000;

    struct Services
    {
        StorageOperations *storageOperations = nullptr;
        // The profile a rebuild runs for; currentProfile() when unset.
        std::function<StorageProfile()> profile;
        // Where the refresh time is kept; sharedPreferences() when unset.
        std::shared_ptr<PreferencesStore> preferences;
        // The index databases live below it (appSupportFolder() when empty).
        QString supportDir;
    };

    explicit FileIndexModel(Services services, QObject *parent = nullptr);
    ~FileIndexModel() override;

    // The index of the profile, reopened when the profile's storage identity differs from the
    // one it was opened for.
    std::shared_ptr<FileIndexDatabase> database(const StorageProfile &profile);

    // One rebuild; a call while one runs shows "Rebuild already running" and joins it. The
    // future never fails: the failure is logged, toasted and kept in lastRebuildError().
    QFuture<void> rebuildFileIndex(bool showDoneToast = true);
    bool isRebuilding() const { return m_rebuild.has_value(); }
    const std::optional<QString> &lastRebuildError() const { return m_lastRebuildError; }

    // The stored end of the profile's last successful rebuild (milliseconds since the epoch).
    std::optional<qint64> lastRefreshTime(const StorageProfile &profile) const;
    // The prompt for that time at `now`: build when never rebuilt, refresh when older than an
    // hour, nothing otherwise.
    static std::optional<IndexPrompt> promptFor(std::optional<qint64> lastRefreshMs, qint64 nowMs);
    static IndexPrompt cacheReadyPrompt();
    static IndexPrompt searchRebuildPrompt();
    // The profile's names changed (encryption, filename encryption, V2): its rows and its refresh
    // time go, so the next visit asks to build the index again.
    QFuture<void> dropIndex(const StorageProfile &profile);
    // Asks for the prompt of the current profile (promptRequested), unless a rebuild runs.
    void scheduleIndexRebuild(bool askToRefreshResults = false);

    // Blocking. The rows of a whole bucket or remote, handed on in batches of kBatchSize.
    static void rebuildFileIndexRows(const StorageProfile &profile, const StorageOperations &operations,
        const std::function<void(const QList<EntryRow> &)> &writeBatch);
    // The rows of one listing of S3 keys: files as they come, then every folder above them.
    class S3RowBuilder
    {
    public:
        explicit S3RowBuilder(const EntryNameDecoder &names, std::function<void(const EntryRow &)> emit)
            : m_names(names)
            , m_emit(std::move(emit))
        { }
        void addObject(const QString &key, std::optional<qint64> size, const std::optional<QDateTime> &modified,
            const QString &etag);
        void finish();

    private:
        void addFolder(const QString &key);
        const EntryNameDecoder &m_names;
        std::function<void(const EntryRow &)> m_emit;
        QStringList m_folders;
        QSet<QString> m_seenFolders;
    };

Q_SIGNALS:
    void changed();
    void toastRequested(const QString &text, halvane::ToastKind kind, int durationMs);
    void promptRequested(const halvane::IndexPrompt &prompt, bool askToRefreshResults);

private:
    StorageProfile profile() const;
    std::shared_ptr<PreferencesStore> preferences() const;

    Services m_services;
    std::shared_ptr<FileIndexDatabase> m_database;
    std::optional<QString> m_databaseProfileKey;
    std::optional<QFuture<void>> m_rebuild;
    std::optional<QString> m_lastRebuildError;
};

} // namespace halvane
