/*
 * Keeps the list of keys available offline and turns listing entries into local copies and back.
 * Making copies first expands the selection into a flat plan on a worker, then downloads the files
 * one after another on this object's thread, records a row for each and adds the folder rows last.
 * Removal looks the stored rows up by key, lets the database delete them and drops the reported
 * keys. Both paths update m_offlineKeys and m_lastChangeMs in their continuations and emit
 * changed() when a run ends, not per file.
 */
#include "transfers/offline/offline_files_controller.h"

#include "browser/entries/entry_cache_id.h"
#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_names.h"
#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_row_map.h"
#include "browser/listings/folder_contents.h"
#include "browser/listings/recursive_listings.h"
#include "browser/operations/storage_operations.h"
#include "core/util/text_helpers.h"
#include "profiles/profile_options.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/operations/rclone_listing.h"
#include "storage/offline_files_database.h"
#include "transfers/archive/entry_downloads.h"
#include "transfers/transfer_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent>

namespace halvane {

namespace {

// The folder and each folder above it, up to the top.
void addWithAncestors(const QString &folder, QStringList &folders)
{
    // The walk goes upwards but prepends, so parents come before children: "a/b/c" gives "a",
    // "a/b", "a/b/c". An empty folder, the top, adds nothing.
    QStringList chain;
    for (QString f = folder; !f.isEmpty() && f != QLatin1String(".") && f != QLatin1String("/"); f = posixDirname(f)) {
        chain.prepend(f);
        if (!f.contains(QLatin1Char('/')))
            break;
    }
    for (const QString &f : chain)
        if (!folders.contains(f))
            folders.append(f);
}

} // namespace

QString relativeToOpenFolder(const QString &parentKey, const std::optional<QString> &openFolderKey)
{
    QString parent = parentKey == QLatin1String(".") ? QString() : parentKey;
    if (openFolderKey && !openFolderKey->isEmpty()) {
        QString open = *openFolderKey;
        while (open.endsWith(QLatin1Char('/')))
            open.chop(1);
        if (parent == open)
            return {};
        // The added slash keeps a sibling out: with "a" open, "ab/c" stays as it is, while "a/b/c"
        // becomes "b/c". A parent outside the open folder is returned unchanged.
        if (parent.startsWith(open + QLatin1Char('/')))
            parent = parent.mid(open.size() + 1);
    }
    return parent;
}

OfflineFilesController::OfflineFilesController(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_lastChangeMs(QDateTime::currentMSecsSinceEpoch())
{
}

bool OfflineFilesController::selectionIsOffline(const FileEntryList &entries, bool offlinePage) const
{
    // On the offline pages even an empty selection counts; elsewhere it gives false, since no key
    // matches.
    if (offlinePage)
        return true;
    return std::any_of(entries.begin(), entries.end(),
        [this](const FileEntryPtr &e) { return m_offlineKeys.contains(std::optional<QString>(e->id)); });
}

// Emits nothing and does not look for an earlier copy of the key, so the caller sends changed()
// itself and the list may hold duplicates.
void OfflineFilesController::addKey(const QString &key)
{
    m_offlineKeys.append(key);
    m_lastChangeMs = QDateTime::currentMSecsSinceEpoch();
}

void OfflineFilesController::clearOfflineKeys()
{
    m_offlineKeys.clear();
    m_lastChangeMs = QDateTime::currentMSecsSinceEpoch();
    Q_EMIT changed();
}

// Runs on a worker, so it only builds and returns a plan and leaves the controller's keys alone.
// Selected files go straight in, while folders are expanded to the files beneath them, with
// parents relative to the open folder.
OfflineFilesController::Plan OfflineFilesController::planOffline(
    const StorageProfile &profile, const FileEntryList &entries, const std::optional<QString> &openFolderKey) const
{
    Plan plan;
    for (const FileEntryPtr &entry : entries) {
        if (!entry->isFolder()) {
            // The listing's entry is shared: the offline row gets a copy without a parent.
            FileEntryPtr file = entryCopier(entry)();
            file->parent_id.reset();
            plan.files.append(file);
            continue;
        }
        if (isRcloneProfile(profile)) {
            QString path = entry->filePath.value_or(entry->id);
            while (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            const RcloneDirectoryListing listing
                = readRcloneDirectory(getRcloneBridge(), true, *profile.rcloneRemoteName, path, true);
            for (const RcloneListEntry &item : listing.entries) {
                const QString parent = relativeToOpenFolder(item.parentKey.value_or(QString()), openFolderKey);
                FileEntryPtr file = fileEntryFromRcloneItem(item);
                if (!parent.isEmpty())
                    file->parent_id = parent;
                plan.files.append(file);
                addWithAncestors(parent, plan.folders);
            }
            continue;
        }
        // The slash bounds the prefix: without it a folder "docs" would also match keys under
        // "docs-old/".
        const QString prefix = entry->id.endsWith(QLatin1Char('/')) ? entry->id : entry->id + QLatin1Char('/');
        listObjectPagesRecursive(m_services.operations->clientFor(profile), profile.bucketName, prefix,
            [&](const ObjectListingPage &page) {
                for (const S3ObjectInfo &object : page.objects) {
                    if (!object.key)
                        continue;
                    const QString key = *object.key;
                    // The suffix test needs the readable path, since the key may be stored
                    // encrypted; the parent is still taken from the stored key.
                    const QString decrypted = decryptPathForProfile(key, profile);
                    if (decrypted.endsWith(QLatin1String("/.blank")))
                        continue;
                    const QString parent = relativeToOpenFolder(posixDirname(key), openFolderKey);
                    if (key.endsWith(QLatin1Char('/'))) {
                        if (!plan.folders.contains(key))
                            plan.folders.append(key);
                        continue;
                    }
                    addWithAncestors(parent, plan.folders);
                    FileEntryPtr file = fileEntryFromObject(object, decrypted);
                    if (!parent.isEmpty())
                        file->parent_id = parent;
                    plan.files.append(file);
                }
                return true;
            });
    }
    return plan;
}

// The future is settled by hand through a shared promise, because the work spans a worker, a chain
// of downloads and the folder rows. Without a profile or a database it fails at once, before a
// batch is noted.
QFuture<void> OfflineFilesController::makeEntriesOffline(
    const FileEntryList &entries, const std::optional<QString> &openFolderKey)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    TransferManager *transfers = m_services.transfers;
    const std::optional<StorageProfile> profile = transfers ? transfers->currentProfile() : std::nullopt;
    const std::shared_ptr<OfflineFilesDatabase> database = m_services.database ? m_services.database() : nullptr;
    if (!profile || !database) {
        promise->setException(std::make_exception_ptr(std::runtime_error("No storage profile is selected")));
        promise->finish();
        return future;
    }
    const QString batchId = randomAlphanumeric(12);
    transfers->noteBatchActivity(batchId);
    QPointer<OfflineFilesController> self(this);
    // Shared by the planning and the download chains. Files finished earlier keep their rows and
    // keys, which is why changed() goes out after a failure too.
    auto fail = [self, promise, batchId](const std::exception_ptr &error) {
        if (self && self->m_services.transfers)
            self->m_services.transfers->forgetBatch(batchId);
        promise->setException(error);
        promise->finish();
        if (self)
            Q_EMIT self->changed();
    };

    // Listing the folders blocks: on a worker; the downloads then run one by one on this thread.
    QtConcurrent::run([this, profile = *profile, entries, openFolderKey] { return planOffline(profile, entries, openFolderKey); })
        .then(this, [self, database, batchId, promise, fail, profile = *profile](Plan plan) {
            auto shared = std::make_shared<Plan>(std::move(plan));
            // The function is held by a shared pointer so that a continuation can call it again
            // with the next index. With two files, step(0) and step(1) each download one, and
            // step(2) finds no file left and writes the folder rows.
            auto step = std::make_shared<std::function<void(int)>>();
            *step = [self, database, batchId, promise, fail, shared, step, profile](int index) {
                if (!self)
                    return;
                if (index < shared->files.size()) {
                    const FileEntryPtr file = shared->files[index];
                    DownloadToFileOptions options;
                    options.targetPath = offlineCopyPath(*file, profile);
                    QDir().mkpath(QFileInfo(options.targetPath).absolutePath());
                    options.batchId = batchId;
                    options.type = FileTransferType::offline;
                    // Without this a failed download would still end its future normally, and a
                    // row would be recorded for a copy that is not there.
                    options.rethrowErrors = true;
                    options.reserveTarget = false;
                    // Inserting returns a future of its own, so unwrap makes the chain wait for
                    // it: the key is added only once the copy and its row both exist. A failure in
                    // either skips the next step and lands in onFailed, so later files are not
                    // started.
                    downloadEntryToFile(*self->m_services.transfers, downloadSourceOf(*file), options)
                        .then(self.data(), [database, file] { return database->insertOfflineEntry(entryRowOf(*file)); })
                        .unwrap()
                        .then(self.data(), [self, file, step, index] {
                            if (!self)
                                return;
                            self->addKey(file->id);
                            (*step)(index + 1);
                        })
                        .onFailed(self.data(), [fail] { fail(std::current_exception()); });
                    return;
                }
                // Then the folders, each under its own parent.
                QList<QFuture<void>> rows;
                // The inserts are started without waiting for one another. For "a/b" the row gets
                // the id "a/b", the parent "a" and the decrypted last part as its name; "a" has
                // "." as its dirname and so gets no parent.
                for (const QString &folder : shared->folders) {
                    QString key = folder;
                    while (key.endsWith(QLatin1Char('/')))
                        key.chop(1);
                    FileEntry row;
                    row.id = folder;
                    const QString path = decryptPathForProfile(key, profile);
                    row.name = posixBasename(path);
                    row.filePath = path;
                    row.type = QStringLiteral("folder");
                    const QString parent = posixDirname(key);
                    if (parent != QLatin1String(".") && !parent.isEmpty())
                        row.parent_id = parent;
                    rows.append(database->insertOfflineEntry(entryRowOf(row)));
                    self->addKey(folder);
                }
                // whenAll ends once all the rows have finished, failed or not, and at once for an
                // empty list, so a plan without folders completes here as well.
                QtFuture::whenAll(rows.begin(), rows.end()).then(self.data(), [self, batchId, promise](const QList<QFuture<void>> &done) {
                    for (const QFuture<void> &row : done) {
                        try {
                            // The future is already finished, so this does not block; it is called
                            // because it rethrows a stored exception. The first one found is
                            // reported.
                            const_cast<QFuture<void> &>(row).waitForFinished();
                        } catch (...) {
                            promise->setException(std::current_exception());
                            break;
                        }
                    }
                    if (self && self->m_services.transfers)
                        self->m_services.transfers->forgetBatch(batchId);
                    promise->finish();
                    if (self)
                        Q_EMIT self->changed();
                });
            };
            (*step)(0);
        })
        .onFailed(this, [fail] { fail(std::current_exception()); });
    return future;
}

QFuture<void> OfflineFilesController::removeOfflineCopies(const FileEntryList &entries)
{
    const std::shared_ptr<OfflineFilesDatabase> database = m_services.database ? m_services.database() : nullptr;
    if (!database)
        return QtFuture::makeReadyFuture();
    // The rows are found by key: a listing's entry names its real parent, while the offline tree
    // keeps each row under the folder that was open when it was made.
    QStringList ids;
    QList<EntryRow> given;
    for (const FileEntryPtr &entry : entries) {
        ids.append(entry->id);
        given.append(entryRowOf(*entry));
    }
    OfflineRemovalHooks hooks;
    hooks.offlineDir = m_services.offlineDir ? m_services.offlineDir() : offlineDir();
    hooks.cacheId = [](const EntryRow &row) { return entryCacheId(*fileEntryFromEntryRow(row), false); };
    hooks.resolveNameAndType = [](EntryRow &) {};
    QPointer<OfflineFilesController> self(this);
    return database->rowsWithIds(ids)
        .then(this,
            [database, given, hooks](QList<EntryRow> stored) {
                // A given row is added when no stored row has both its id and its parent. The file
                // "a/b/x" made offline with "a" open is stored under "b", while its listing entry
                // names "a/b", so both rows are passed on.
                for (const EntryRow &row : given) {
                    const bool known = std::any_of(stored.begin(), stored.end(),
                        [&](const EntryRow &s) { return s.id == row.id && s.parentId == row.parentId; });
                    if (!known)
                        stored.append(row);
                }
                return database->removeOfflineEntries(stored, hooks);
            })
        .unwrap()
        .then(this, [self](const QList<EntryRow> &removed) {
            if (!self)
                return;
            // The removed rows can include the contents of a folder, so the keys are taken from
            // them and not from the given entries. removeAll matters because a key may be listed
            // twice, and one left over would keep the entry counted as offline.
            for (const EntryRow &row : removed)
                self->m_offlineKeys.removeAll(std::optional<QString>(row.id));
            self->m_lastChangeMs = QDateTime::currentMSecsSinceEpoch();
            Q_EMIT self->changed();
        });
}

} // namespace halvane
