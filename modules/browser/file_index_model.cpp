/*
 * Fills one profile's file index from a full listing of its bucket or rclone remote and decides
 * when to offer a rebuild. A rebuild fixes the profile and its database on the calling thread; a
 * worker then lists the storage into batches of rows, writes them and commits, or abandons the
 * rebuild on failure. A continuation back on this object's thread stores the refresh time, reports
 * the outcome and clears the running state, so the worker doesn't touch the members. Prompts are
 * only emitted: nothing here starts a rebuild from one.
 */
#include "browser/file_index_model.h"

#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_row_map.h"
#include "browser/entries/entry_types.h"
#include "browser/listings/recursive_listings.h"
#include "browser/operations/storage_operations.h"
#include "browser/worker_failure.h"
#include "core/logging/logger.h"
#include "core/resources/app_directories.h"
#include "core/settings/preferences_store.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_state.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_listing.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace halvane {

namespace {

constexpr int kRebuildToastMs = 2000;
// Compared with the start of the decrypted path: ".aashare/x" and ".aashare-old" both match,
// "docs/.aashare" does not.
const QString kSharePrefix = QStringLiteral(".aashare");

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// The extension without its leading dots, lower-cased, as the kind of the type table.
QString typeOfPath(const QString &path)
{
    // "photo.JPG" is looked up as "jpg"; an extension the table lacks gives "file".
    const QString extension = posixExtension(path);
    qsizetype dots = 0;
    while (dots < extension.size() && extension.at(dots) == QLatin1Char('.'))
        ++dots;
    return entryTypeForExtension(extension.mid(dots).toLower()).value_or(QStringLiteral("file"));
}

// Collects rows and hands them on in full batches, the rest at the end.
class BatchWriter
{
public:
    // Keeps a reference to the callable, which must therefore outlive the writer.
    explicit BatchWriter(const std::function<void(const QList<EntryRow> &)> &write)
        : m_write(write)
    {
        m_batch.reserve(FileIndexModel::kBatchSize);
    }
    void add(EntryRow row)
    {
        m_batch.append(std::move(row));
        // 2,500 rows go out as 1,000 and 1,000 here, then 500 from flush(). With no rows at all
        // the callable is not called.
        if (m_batch.size() == FileIndexModel::kBatchSize) {
            m_write(m_batch);
            m_batch.clear();
        }
    }
    void flush()
    {
        if (!m_batch.isEmpty())
            m_write(m_batch);
        m_batch.clear();
    }

private:
    const std::function<void(const QList<EntryRow> &)> &m_write;
    QList<EntryRow> m_batch;
};

} // namespace

void FileIndexModel::S3RowBuilder::addFolder(const QString &key)
{
    // The set answers whether a folder is known; the list keeps the first-seen order for finish().
    if (!m_seenFolders.contains(key)) {
        m_seenFolders.insert(key);
        m_folders.append(key);
    }
}

void FileIndexModel::S3RowBuilder::addObject(
    const QString &key, std::optional<qint64> size, const std::optional<QDateTime> &modified, const QString &etag)
{
    // S3 lists objects, so folders are derived from their keys: "a/b/c.txt" adds "a/b", then "a",
    // and stops at ".".
    for (QString dir = posixDirname(key); dir != QLatin1String(".") && dir != QLatin1String("/");
         dir = posixDirname(dir))
        addFolder(dir);
    // A key such as "a/b/" stands for the folder itself. Without its slash it equals the form the
    // walk above collects, so the folder gets one row, not two.
    if (key.endsWith(QLatin1Char('/'))) {
        addFolder(key.chopped(1));
        return;
    }
    // Decrypted first, since the prefix can't be recognised in an encrypted key. Only the file's
    // row is dropped here: its folders are already collected, and finish() tests each by its own
    // path.
    const QString path = m_names.decrypt(key);
    if (path.startsWith(kSharePrefix))
        return;
    EntryRow row;
    row.id = key;
    row.name = posixBasename(path);
    row.filePath = path;
    row.fileSize = size;
    // Taken from the stored key, not the decrypted path, because the folder rows use stored keys
    // as their ids.
    row.parentId = parentPathOrEmpty(key);
    row.createdAt = modified;
    row.updatedAt = modified;
    row.type = typeOfPath(path);
    if (!etag.isEmpty())
        row.etag = etag;
    m_emit(row);
}

// Call it once, after the last addObject(): the folder list is not emptied, so a second call would
// emit the same rows again.
void FileIndexModel::S3RowBuilder::finish()
{
    for (const QString &key : std::as_const(m_folders)) {
        const QString path = m_names.decrypt(key);
        if (path.startsWith(kSharePrefix))
            continue;
        EntryRow row;
        row.id = key;
        row.parentId = parentPathOrEmpty(key);
        row.type = QStringLiteral("folder");
        row.name = posixBasename(path);
        row.filePath = path;
        m_emit(row);
    }
}

FileIndexModel::FileIndexModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (m_services.supportDir.isEmpty())
        m_services.supportDir = appSupportFolder();
}

FileIndexModel::~FileIndexModel()
{
    if (m_rebuild)
        m_rebuild->waitForFinished();
}

StorageProfile FileIndexModel::profile() const
{
    return m_services.profile ? m_services.profile() : currentProfile();
}

std::shared_ptr<PreferencesStore> FileIndexModel::preferences() const
{
    return m_services.preferences ? m_services.preferences : sharedPreferences();
}

std::shared_ptr<FileIndexDatabase> FileIndexModel::database(const StorageProfile &profile)
{
    const QString key = profileStorageId(profile);
    if (!m_database || m_databaseProfileKey != key) {
        // This replaces only the model's own pointer. A running rebuild holds another and goes on
        // writing to the database it started with.
        m_database = FileIndexDatabase::open(m_services.supportDir, key);
        m_databaseProfileKey = key;
    }
    return m_database;
}

QFuture<void> FileIndexModel::dropIndex(const StorageProfile &profile)
{
    if (const std::shared_ptr<PreferencesStore> store = preferences())
        store->remove(cacheRefreshTimestampKey(profile));
    return database(profile)->clearEntries();
}

std::optional<qint64> FileIndexModel::lastRefreshTime(const StorageProfile &profile) const
{
    const std::shared_ptr<PreferencesStore> store = preferences();
    // Without a store the profile counts as never refreshed, which leads to the build prompt.
    return store ? store->getInt(cacheRefreshTimestampKey(profile)) : std::nullopt;
}

std::optional<IndexPrompt> FileIndexModel::promptFor(std::optional<qint64> lastRefreshMs, qint64 nowMs)
{
    if (!lastRefreshMs)
        return IndexPrompt { QStringLiteral("Cache rebuild"),
            QStringLiteral("Before you can browse files, you need to create the file index.\n\nWould you like to "
                           "start now?"),
            QStringLiteral("Build"), true };
    // An age of exactly one hour is still fresh. A stored time later than now gives a negative age
    // and no prompt either.
    if (nowMs - *lastRefreshMs <= kStaleAfterMs)
        return std::nullopt;
    // Whole hours, rounded down: 119 minutes gives 1, "an hour ago"; 47 hours stay hours; 71 hours
    // give 71 / 24 = 2 days. The division relies on kStaleAfterMs being one hour, so changing that
    // limit would change the unit here.
    const qint64 hours = (nowMs - *lastRefreshMs) / kStaleAfterMs;
    const QString ago = hours < 2 ? QStringLiteral("an hour ago")
        : hours < 48              ? QStringLiteral("%1 hours ago").arg(hours)
                                  : QStringLiteral("%1 days ago").arg(hours / 24);
    return IndexPrompt { QStringLiteral("Cache refresh"),
        QStringLiteral("File cache was last rebuilt ") + ago + QStringLiteral(".\n\nWould you like to rebuild it now?"),
        QStringLiteral("Rebuild"), false };
}

IndexPrompt FileIndexModel::cacheReadyPrompt()
{
    return { QStringLiteral("Cache ready"), QStringLiteral("Would you like to refresh the results?"),
        QStringLiteral("Refresh"), true };
}

IndexPrompt FileIndexModel::searchRebuildPrompt()
{
    return { QStringLiteral("Search cache rebuild"),
        QStringLiteral("Do you want to rebuild the file cache? This will run in the background and depending on the "
                       "amount of files might take couple seconds to several minutes.\n\nWould you like to start now?"),
        QStringLiteral("Rebuild"), true };
}

void FileIndexModel::scheduleIndexRebuild(bool askToRefreshResults)
{
    if (m_rebuild) {
        instanceLog().info(QStringLiteral("Rebuild already running"));
        return;
    }
    std::optional<qint64> last;
    // When the profile or its time can't be read, no prompt appears, rather than the one for a
    // first build.
    try {
        last = lastRefreshTime(profile());
    } catch (...) {
        return;
    }
    const std::optional<IndexPrompt> prompt = promptFor(last, QDateTime::currentMSecsSinceEpoch());
    if (prompt)
        Q_EMIT promptRequested(*prompt, askToRefreshResults);
}

void FileIndexModel::rebuildFileIndexRows(const StorageProfile &profile, const StorageOperations &operations,
    const std::function<void(const QList<EntryRow> &)> &writeBatch)
{
    BatchWriter writer(writeBatch);
    if (profile.rcloneRemoteName) {
        // The remote's listing is complete in memory before the first batch is written; batching
        // limits only the size of one write.
        const RcloneDirectoryListing listing
            = readRcloneDirectory(getRcloneBridge(), true, *profile.rcloneRemoteName, QString(), true);
        for (const RcloneListEntry &item : listing.folderEntries)
            writer.add(entryRowOfRcloneItem(item));
        for (const RcloneListEntry &item : listing.entries)
            writer.add(entryRowOfRcloneItem(item));
        writer.flush();
        return;
    }
    // Must outlive the row builder, which keeps a reference to it.
    const EntryNameDecoder names(profile);
    S3RowBuilder rows(names, [&writer](const EntryRow &row) { writer.add(row); });
    listObjectPagesRecursive(operations.clientFor(profile), profile.bucketName, QString(),
        [&rows](const ObjectListingPage &page) {
            for (const S3ObjectInfo &object : page.objects)
                rows.addObject(object.key.value_or(QString()), object.size, object.lastModified, object.eTag);
            return true;
        });
    // finish() puts the folder rows into the writer, so flush() has to come after it or the last
    // partial batch would be lost.
    rows.finish();
    writer.flush();
}

QFuture<void> FileIndexModel::rebuildFileIndex(bool showDoneToast)
{
    // The caller joins the running rebuild even if the current profile has changed since, and its
    // showDoneToast is ignored.
    if (m_rebuild) {
        Q_EMIT toastRequested(QStringLiteral("Rebuild already running"), ToastKind::plain, 4000);
        return *m_rebuild;
    }
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    Q_EMIT toastRequested(QStringLiteral("Rebuilding file index..."), ToastKind::plain, kRebuildToastMs);

    StorageProfile started;
    std::shared_ptr<FileIndexDatabase> db;
    QFuture<void> work;
    // A failure during preparation becomes a failed future, so it takes the same path as one in
    // the worker instead of being thrown at the caller.
    try {
        started = profile();
        db = database(started);
        if (!m_services.storageOperations)
            throw std::logic_error("The file index needs the storage operations");
        // The worker uses this reference, so the storage operations must outlive the rebuild.
        const StorageOperations &operations = *m_services.storageOperations;
        auto rebuild = [started, db, &operations] {
            // Outside the inner try: a rebuild that could not begin is not abandoned.
            db->beginRebuild().waitForFinished();
            try {
                // Listing and writing overlap: one batch is written while the next one is listed.
                QFuture<void> writing = QtFuture::makeReadyFuture();
                rebuildFileIndexRows(started, operations, [&](const QList<EntryRow> &batch) {
                    // Keeps one write outstanding at a time. Waiting also rethrows a failed write,
                    // which ends the listing at the next batch.
                    writing.waitForFinished();
                    writing = db->insertRebuildRows(batch);
                });
                // The last batch may still be in progress; committing without this wait would miss
                // its failure.
                writing.waitForFinished();
                db->commitRebuild().waitForFinished();
            } catch (...) {
                db->abandonRebuild().waitForFinished();
                throw;
            }
        };
        work = started.rcloneRemoteName ? runInRcloneWorker(rebuild) : QtConcurrent::run(rebuild);
    } catch (...) {
        work = QtFuture::makeExceptionalFuture(std::current_exception());
    }

    // Taking the future itself lets this run after a failure too. The catch below swallows the
    // exception, so the returned future succeeds.
    QFuture<void> done = work.then(this, [this, started, timer, showDoneToast](QFuture<void> finished) {
        try {
            finished.waitForFinished();
            // Stored for the profile the rebuild started with, since the current one may differ by
            // now. A failed rebuild leaves the earlier time in place.
            if (const std::shared_ptr<PreferencesStore> store = preferences())
                store->setInt(cacheRefreshTimestampKey(started), QDateTime::currentMSecsSinceEpoch());
            const QString text = QStringLiteral("File index rebuilt. Took %1ms").arg(timer->elapsed());
            instanceLog().info(text);
            if (showDoneToast)
                Q_EMIT toastRequested(text, ToastKind::plain, kRebuildToastMs);
            m_lastRebuildError.reset();
        } catch (...) {
            const QString text = QStringLiteral("File cache rebuild has failed after %1ms. %2")
                                     .arg(timer->elapsed())
                                     .arg(failureText(std::current_exception()));
            instanceLog().warning(text);
            Q_EMIT toastRequested(text, ToastKind::error, 4000);
            m_lastRebuildError = text;
            Q_EMIT changed();
        }
        // Cleared before the signal, so listeners already read isRebuilding() as false.
        m_rebuild.reset();
        Q_EMIT changed();
    });
    // A rebuild that failed before it started has run its continuation already (a finished
    // future's continuation runs at once): it must not stay recorded as running.
    if (!done.isFinished()) {
        m_rebuild = done;
        // Listeners read isRebuilding(): tell them once the running rebuild is recorded.
        Q_EMIT changed();
    }
    return done;
}

} // namespace halvane
