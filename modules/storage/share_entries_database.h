#pragma once

#include "storage/database_worker.h"
#include "storage/entry_row.h"
#include "storage/listing_query.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halvane {

// How entries of a downloaded share listing are completed and walked up to their folders. The
// browser supplies its own (decrypted names, types by extension); the defaults treat keys as
// plain paths. Called on worker threads.
struct ShareEntryHooks
{
    std::function<void(EntryRow &entry)> completeEntry;
    std::function<std::optional<EntryRow>(const EntryRow &entry)> parentFolder;
};
ShareEntryHooks plainShareEntryHooks();

// A reply with status 503 is asked again, at most maxRetries times, after firstDelay × factor^n
// (n = retries made so far). Transport errors are not retried.
struct ShareListingRetry
{
    int maxRetries = 3;
    std::chrono::milliseconds firstDelay { 500 };
    double factor = 1.5;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// "share-file-entries-5.db", table "shareEntries": the listing of the share opened last.
class ShareEntriesDatabase : public QObject
{
    Q_OBJECT

public:
    static constexpr int kVersion = 1;
    static constexpr char kFileName[] = "share-file-entries-5.db";
    static constexpr char kCreateStatement[] = "create table if not exists shareEntries ( \n"
                                               "  id text primary key,\n"
                                               "  \n"
                                               "  share_cek text,\n"
                                               "  fullUrl text,\n"
                                               "  thumbUrl text,\n"
                                               "  name text,\n"
                                               "  filePath text,\n"
                                               "  parent_id text,\n"
                                               "  type text not null,\n"
                                               "  etag text,  \n"
                                               "  file_size integer,\n"
                                               "  is_folder tinyint unsigned not null,\n"
                                               "  updated_at text\n"
                                               ")\n";
    static DatabaseSchema schema();

    explicit ShareEntriesDatabase(QString supportDir, QObject *parent = nullptr);
    ~ShareEntriesDatabase() override;

    void setEntryHooks(ShareEntryHooks hooks);
    void setRetry(ShareListingRetry retry);

    // Opened on first use and shared by every caller; throws StorageError when it fails.
    std::shared_ptr<DatabaseWorker> shareEntriesDatabaseOpen();

    // Decodes the link's share data (base64url of the listing's http or https address), downloads
    // the listing and replaces the table with it. Call from the thread that owns this object.
    QFuture<void> fetchShareListingIntoDb(const QString &shareData);
    // Empties the table and writes the entries and all their folders, in one transaction.
    QFuture<void> replaceShareEntries(const QList<EntryRow> &entries);
    QFuture<EntryPage> queryShareEntries(int page, bool hideDotFiles, const ListingPageQuery &query);

    // The steps of a fetch, for a worker thread: the address of a link's share data, and the
    // download and parse of a listing.
    static QByteArray listingAddress(const QString &shareData);
    static QList<EntryRow> downloadShareListing(
        const QByteArray &address, const ShareListingRetry &retry, const ShareEntryHooks &hooks);

Q_SIGNALS:
    void changed();

private:
    void writeEntries(const QList<EntryRow> &entries, const ShareEntryHooks &hooks);
    void track(const QFuture<void> &future);

    QString m_supportDir;
    ShareEntryHooks m_hooks;
    ShareListingRetry m_retry;
    std::shared_ptr<DatabaseWorker> m_worker;
    QList<QFuture<void>> m_running; // waited for on destruction
};

} // namespace halvane
