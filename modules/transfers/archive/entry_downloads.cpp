/*
 * Downloads chosen entries, either as separate files into a folder or packed into one ZIP archive.
 * Both ways first settle names and build a list of deferred jobs, then hand it to a pool that
 * keeps a limited number going and reports once when the last has ended. A batch id groups the
 * downloads in the transfer manager until it is forgotten at the end. The ZIP way fetches into a
 * temporary folder and writes the archive on a worker only if every download succeeded. It skips
 * folders, so they have to be expanded into files beforehand.
 */
#include "transfers/archive/entry_downloads.h"

#include "browser/entries/entry_paths.h"
#include "browser/listings/folder_contents.h"
#include "core/logging/logger.h"
#include "core/util/text_helpers.h"
#include "transfers/archive/zip_archive_file.h"
#include "transfers/transfer_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <memory>
#include <utility>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Hooks are optional, and calling an empty std::function would throw.
void call(const std::function<void(const QString &)> &hook, const QString &text)
{
    if (hook)
        hook(text);
}

// Runs jobs on the UI thread with at most `limit` of them unfinished; `done` gets the failures
// (one text per failed job) after the last has ended.
class TaskPool : public std::enable_shared_from_this<TaskPool>
{
public:
    // The work is a function and not a future, so nothing begins until the pool calls it; the
    // limit rests on this.
    struct Job
    {
        QString name;
        std::function<QFuture<void>()> run;
    };

    // A limit of 0 or less becomes 1, as otherwise start() would launch nothing and `done` would
    // never be called.
    TaskPool(int limit, QList<Job> jobs, std::function<void(QStringList)> done)
        : m_limit(qMax(1, limit))
        , m_jobs(std::move(jobs))
        , m_done(std::move(done))
    {
    }

    // The pool must already be held by a shared_ptr, because launch() takes a shared reference to
    // itself. With no jobs, `done` runs before start() returns. With 5 jobs and a limit of 2, two
    // start here and each one that ends brings in the next.
    void start()
    {
        if (m_jobs.isEmpty()) {
            m_done({});
            return;
        }
        while (m_running < m_limit && m_next < m_jobs.size())
            launch();
    }

private:
    void launch()
    {
        // Callers drop their pointer after start(), so the pending continuations are what keeps
        // the pool alive.
        auto self = shared_from_this();
        // Both counters move before the job runs. A job whose future is already finished can end
        // within this call, and finished() may then launch the next job from inside it.
        ++m_running;
        const Job &job = m_jobs[m_next++];
        const QString name = job.name;
        // Taking the future itself, not its value, makes the continuation run for failed jobs too;
        // otherwise their place in the pool would never be freed.
        job.run().then(QtFuture::Launch::Sync, [self, name](QFuture<void> ended) {
            QString error;
            try {
                // Does not block, as the future has ended; it is called to rethrow a stored
                // exception.
                ended.waitForFinished();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            } catch (...) {
                error = QStringLiteral("Unknown error");
            }
            // Continuations may run on a worker; the pool moves on on the UI thread.
            QMetaObject::invokeMethod(qApp, [self, name, error] { self->finished(name, error); });
        });
    }

    // A failure is noted and the remaining jobs go on. With 3 jobs and a limit of 2, the first end
    // launches the third job, the second end finds one still running, and only the third calls
    // `done`.
    void finished(const QString &name, const QString &error)
    {
        --m_running;
        if (!error.isEmpty())
            m_failures.append(name + QStringLiteral(": ") + error);
        if (m_next < m_jobs.size())
            launch();
        else if (m_running == 0)
            m_done(m_failures);
    }

    int m_limit;
    QList<Job> m_jobs;
    std::function<void(QStringList)> m_done;
    QStringList m_failures;
    // Index of the first job not yet launched. It and the running count have no lock, because they
    // change only on the UI thread.
    int m_next = 0;
    int m_running = 0;
};

} // namespace

// Rejects the whole request if it contains a folder. The returned future finishes when all jobs
// have ended and does not tell which failed.
QFuture<void> downloadEntriesToFolder(TransferManager &manager, const FileEntryList &entries, const QString &folder,
    FolderDownloadOptions options, EntryDownloadHooks hooks)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // A pass of its own, so that a mixed selection is refused before any file has been queued.
    for (const FileEntryPtr &entry : entries) {
        if (entry->isFolder()) {
            call(hooks.showToast, QStringLiteral("Folder download is not yet supported"));
            promise->finish();
            return future;
        }
    }
    const QString batchId = randomAlphanumeric(12);
    manager.noteBatchActivity(batchId);
    QList<TaskPool::Job> jobs;
    QStringList missing;
    QStringList unsafe;
    for (const FileEntryPtr &entry : entries) {
        QString target;
        try {
            // Throws for a name that cannot be used in the folder; only that entry is left out and
            // the loop goes on.
            target = joinLocalName(folder, entry->displayName());
        } catch (const std::exception &error) {
            log().warning(QStringLiteral("Download skipped: ") + QString::fromUtf8(error.what()));
            // Not a question of being offline: the name itself cannot be used here.
            (options.offlinePage ? missing : unsafe).append(entry->displayName());
            continue;
        }
        if (options.offlinePage) {
            // The offline copy, under a name of its own when the folder already has one.
            const QString copy = options.offlineCopyPath ? options.offlineCopyPath(*entry) : QString();
            // Also covers a recorded copy that has since disappeared from the disk.
            if (copy.isEmpty() || !QFileInfo(copy).isFile()) {
                missing.append(entry->displayName());
                continue;
            }
            // Copies can be large: on a worker, in the same pool as downloads.
            jobs.append({ entry->displayName(), [copy, target, name = entry->displayName()]() -> QFuture<void> {
                             return QtConcurrent::run([copy, target, name] {
                                 // The free name is sought when the copy runs, not when it is
                                 // queued, so files written by earlier jobs are taken into
                                 // account.
                                 for (int n = 0; n < 1000; ++n) {
                                     const QString candidate = uniqueNameCandidate(target, name, n);
                                     if (!QFileInfo::exists(candidate)) {
                                         QFile::copy(copy, candidate);
                                         return;
                                     }
                                 }
                             });
                         } });
            continue;
        }
        DownloadToFileOptions download;
        download.findUniqueName = true;
        download.targetPath = target;
        download.batchId = batchId;
        download.keepRemoteModTime = options.keepRemoteModTime;
        const DownloadSourceEntry source = downloadSourceOf(*entry);
        // The job may wait in the queue for long, so it holds a guarded pointer; if the manager
        // has gone by then, the job ends at once without a download.
        QPointer<TransferManager> owner(&manager);
        jobs.append({ entry->displayName(), [owner, source, download]() -> QFuture<void> {
                         if (!owner)
                             return QtFuture::makeReadyFuture();
                         return downloadEntryToFile(*owner, source, download);
                     } });
    }
    // Skipped entries are gathered into one message per kind instead of one per file.
    if (!missing.isEmpty())
        call(hooks.showErrorToast, QStringLiteral("Not available offline: ") + missing.join(QStringLiteral(", ")));
    if (!unsafe.isEmpty())
        call(hooks.showErrorToast,
            QStringLiteral("The file name cannot be used on this computer: ")
                + unsafe.join(QStringLiteral(", ")));
    if (hooks.openTransfersPanel)
        hooks.openTransfersPanel();
    QPointer<TransferManager> owner(&manager);
    // The future finishes first and the batch is forgotten a second later, by which time the
    // manager may be gone, hence the guard. If every entry was skipped, this runs inside start()
    // and the caller receives a finished future.
    auto pool = std::make_shared<TaskPool>(options.poolSize, jobs, [owner, batchId, promise](const QStringList &) {
        promise->finish();
        QTimer::singleShot(1000, qApp, [owner, batchId] {
            if (owner)
                owner->forgetBatch(batchId);
        });
    });
    pool->start();
    return future;
}

// Without folders the list comes back at once and no worker is used. Otherwise the expansion runs
// on a worker, and since `operations` is captured by reference, it must outlive the returned
// future; the other arguments are copied.
QFuture<FileEntryList> expandEntriesForZip(StorageOperations &operations, const StorageProfile &profile,
    const FileEntryList &entries, const std::optional<QString> &shareId)
{
    const bool anyFolder
        = std::any_of(entries.cbegin(), entries.cend(), [](const FileEntryPtr &e) { return e->isFolder(); });
    if (!anyFolder)
        return QtFuture::makeReadyFuture<FileEntryList>(FileEntryList(entries));
    return QtConcurrent::run([&operations, profile, entries, shareId] {
        return expandFoldersToFileEntries(operations, profile, entries, shareId);
    });
}

// Yields the archive's path, or no value when there was nothing to pack or something failed; the
// hooks tell the user which.
QFuture<std::optional<QString>> downloadEntriesAsZip(
    TransferManager &manager, const FileEntryList &entries, ZipDownloadOptions options, EntryDownloadHooks hooks)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    // Every path below ends here once. The result must be added before finishing, as a finished
    // promise takes no more results.
    auto finish = [promise](std::optional<QString> path) {
        promise->addResult(std::move(path));
        promise->finish();
    };
    const FileEntryList files = [&] {
        FileEntryList out;
        for (const FileEntryPtr &entry : entries)
            if (!entry->isFolder())
                out.append(entry);
        return out;
    }();
    if (files.isEmpty()) {
        call(hooks.showToast, QStringLiteral("Nothing to ZIP. Empty folder."));
        finish(std::nullopt);
        return future;
    }
    const auto fail = [hooks](const QString &error) {
        log().warning(QStringLiteral("Zipping failed. ") + error + QStringLiteral(". Stacktrace: "));
        call(hooks.showErrorToast, QStringLiteral("Zipping failed. Check Logs or Transfers tab for more details."));
    };
    // Checked before any download, so nothing is fetched for an archive that could not be saved.
    if (!options.targetFolder || !QFileInfo(*options.targetFolder).isDir()) {
        fail(QStringLiteral("There is no Downloads folder to save the archive in"));
        finish(std::nullopt);
        return future;
    }

    // Destroying this object deletes the folder with its files. It is shared with the pool's
    // callback and then with the worker, so the files last until the archive has been written and
    // go on every failure too.
    auto temp = std::make_shared<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("halvane-zip-XXXXXX")));
    if (!temp->isValid()) {
        fail(QStringLiteral("No temporary folder for the archive's files"));
        finish(std::nullopt);
        return future;
    }
    const QString batchId = randomAlphanumeric(12);
    manager.noteBatchActivity(batchId);

    struct Member
    {
        QString name;
        QString localPath;
    };
    auto members = std::make_shared<QList<Member>>();
    QSet<QString> taken;
    QList<TaskPool::Job> jobs;
    QPointer<TransferManager> owner(&manager);
    for (int i = 0; i < files.size(); ++i) {
        const FileEntry &entry = *files[i];
        // An entry without a path falls back to its id. An empty member name means the entry has
        // no place in the archive.
        const QString name = zipMemberName(entry.filePath.value_or(entry.id), options.pageFolderPath);
        if (name.isEmpty())
            continue;
        // Files are stored under their index, the third as "2", so equal or unusual names cannot
        // clash on disk. The real name is used only inside the archive.
        const QString localPath = temp->filePath(QString::number(i));
        // `taken` carries over between entries, so that two files with the same name get different
        // member names.
        members->append({ uniqueZipMemberName(name, taken), localPath });
        DownloadSourceEntry source = downloadSourceOf(entry);
        // The job below dereferences this name as its label in failure texts, so it must hold a
        // value.
        if (!source.name || source.name->isEmpty())
            source.name = QStringLiteral("Unknown name");
        DownloadToFileOptions download;
        download.targetPath = localPath;
        download.batchId = batchId;
        download.notify = false;
        // The pool learns of a failed download only from an exception in its future, and the check
        // for failures before zipping depends on that.
        download.rethrowErrors = true;
        download.keepRemoteModTime = true;
        jobs.append({ *source.name, [owner, source, download]() -> QFuture<void> {
                         if (!owner)
                             return QtFuture::makeReadyFuture();
                         return downloadEntryToFile(*owner, source, download);
                     } });
    }
    // Reached when there were files but none got a member name. The batch was already announced,
    // so it has to be withdrawn.
    if (jobs.isEmpty()) {
        call(hooks.showToast, QStringLiteral("Nothing to ZIP. Empty folder."));
        manager.forgetBatch(batchId);
        finish(std::nullopt);
        return future;
    }
    manager.notifyTransfersChanged();
    if (hooks.openTransfersPanel)
        hooks.openTransfersPanel();

    auto pool = std::make_shared<TaskPool>(options.poolSize, jobs,
        [owner, batchId, members, temp, options, hooks, fail, finish](const QStringList &failures) {
            if (owner)
                owner->forgetBatch(batchId);
            // One failed download gives up the whole archive, so the user does not get one with
            // files silently absent.
            if (!failures.isEmpty()) {
                for (const QString &failure : failures)
                    log().warning(QStringLiteral("Download failed. ") + failure + QStringLiteral(" Stack: "));
                fail(failures.join(QStringLiteral("; ")));
                finish(std::nullopt);
                return;
            }
            // Writing the archive reads and compresses every member: on a worker.
            const qint64 now = options.nowMs ? options.nowMs() : QDateTime::currentMSecsSinceEpoch();
            // Built once, so the archive and the notice use the same name, for example
            // download_1000.zip at 1000 ms.
            const QString name = QStringLiteral("download_%1.zip").arg(now);
            // The pair holds either the path or an error text. Passing the error as a value lets
            // the continuation run in both cases.
            QtConcurrent::run([members, temp, folder = *options.targetFolder, name]() -> std::pair<QString, QString> {
                try {
                    ZipArchiveFile archive(folder);
                    for (const Member &member : *members)
                        archive.addFile(member.name, member.localPath);
                    return { archive.commit(name), QString() };
                } catch (const std::exception &error) {
                    return { QString(), QString::fromUtf8(error.what()) };
                }
            }).then(qApp, [hooks, fail, finish, name](const std::pair<QString, QString> &written) {
                // Back on the application's thread, where the hooks can show messages. The path
                // passed on is the one that commit() returned.
                if (!written.second.isEmpty()) {
                    fail(written.second);
                    finish(std::nullopt);
                    return;
                }
                call(hooks.showNotice, QStringLiteral("File [") + name + QStringLiteral("] saved to Downloads"));
                finish(written.first);
            });
        });
    pool->start();
    return future;
}

} // namespace halvane
