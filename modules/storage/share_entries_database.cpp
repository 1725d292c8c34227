/*
 * Keeps the listing of one opened share in a local SQLite table. A fetch decodes the link into an
 * address, downloads and parses the JSON on the thread pool, lets the hooks complete each entry,
 * then replaces the table's rows and adds the folders above them. Hooks and retry settings are
 * copied when a job starts, so a later change reaches only later jobs. The database is opened on
 * the calling thread first, because the write step uses the worker without opening it. Jobs use
 * this object, so the destructor waits for them.
 */
#include "storage/share_entries_database.h"

#include "core/network/http_client.h"
#include "core/network/redaction.h"
#include "storage/profile_database_dir.h"
#include "storage/sql_access.h"
#include "storage/storage_error.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPromise>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <cmath>

namespace halvane {

namespace {

Q_LOGGING_CATEGORY(shareEntriesLog, "halvane.storage.share", QtWarningMsg)

// Runs a job on the thread pool and hands its exception to the future unchanged (QtConcurrent
// would wrap it in QUnhandledException and lose its text).
QFuture<void> runInPool(std::function<void()> job)
{
    // QPromise can only be moved, so it is held by a shared pointer that the lambda can copy. The
    // future is taken before the job is queued.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, job] {
        try {
            job();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// The folder part of a key ("a/b/c" → "a/b", "a/b/" → "a"), empty at the root.
QString keyParent(const QString &key)
{
    QString trimmed = key;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // Also true for a slash at position 0, so "/a" counts as a key at the root, as does "a" with
    // -1. Otherwise the result is shorter than the key, so repeated calls reach the root.
    if (slash <= 0)
        return QString();
    return trimmed.left(slash);
}

// Trailing slashes go first, so "a/b/" gives "b". Without a slash lastIndexOf() is -1 and mid(0)
// keeps the whole text.
QString keyBaseName(const QString &key)
{
    QString trimmed = key;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString reasonPhrase(int status)
{
    // The HTTP client does not hand us the status line, so the standard phrases stand in.
    static const QHash<int, QString> phrases {
        { 400, QStringLiteral("Bad Request") },
        { 401, QStringLiteral("Unauthorized") },
        { 402, QStringLiteral("Payment Required") },
        { 403, QStringLiteral("Forbidden") },
        { 404, QStringLiteral("Not Found") },
        { 405, QStringLiteral("Method Not Allowed") },
        { 406, QStringLiteral("Not Acceptable") },
        { 408, QStringLiteral("Request Timeout") },
        { 409, QStringLiteral("Conflict") },
        { 410, QStringLiteral("Gone") },
        { 412, QStringLiteral("Precondition Failed") },
        { 413, QStringLiteral("Payload Too Large") },
        { 414, QStringLiteral("URI Too Long") },
        { 415, QStringLiteral("Unsupported Media Type") },
        { 416, QStringLiteral("Range Not Satisfiable") },
        { 429, QStringLiteral("Too Many Requests") },
        { 500, QStringLiteral("Internal Server Error") },
        { 501, QStringLiteral("Not Implemented") },
        { 502, QStringLiteral("Bad Gateway") },
        { 503, QStringLiteral("Service Unavailable") },
        { 504, QStringLiteral("Gateway Timeout") },
    };
    return phrases.value(status);
}

void sleepFor(const ShareListingRetry &retry, std::chrono::milliseconds delay)
{
    if (retry.sleep)
        retry.sleep(delay);
    else
        QThread::msleep(ulong(delay.count()));
}

} // namespace

ShareEntryHooks plainShareEntryHooks()
{
    ShareEntryHooks hooks;
    // Relies on the id being final, because path, name and parent come from it. A name or parent
    // that the listing gives is kept, while filePath is always overwritten.
    hooks.completeEntry = [](EntryRow &entry) {
        entry.filePath = entry.id;
        if (!entry.name)
            entry.name = keyBaseName(entry.id);
        if (entry.parentId.isEmpty())
            entry.parentId = keyParent(entry.id);
        if (!entry.isFolder())
            entry.type = QStringLiteral("file");
    };
    // One step up: "a/b/c.txt" gives the folder "a/b" with name "b" and parent "a"; "c.txt" gives
    // nothing, which ends the walk in writeEntries().
    hooks.parentFolder = [](const EntryRow &entry) -> std::optional<EntryRow> {
        const QString parentKey = keyParent(entry.id);
        if (parentKey.isEmpty())
            return std::nullopt;
        EntryRow folder;
        folder.id = parentKey;
        folder.filePath = entry.filePath ? keyParent(*entry.filePath) : parentKey;
        folder.name = keyBaseName(*folder.filePath);
        folder.parentId = keyParent(parentKey);
        folder.type = QStringLiteral("folder");
        return folder;
    };
    return hooks;
}

DatabaseSchema ShareEntriesDatabase::schema()
{
    DatabaseSchema schema;
    schema.version = kVersion;
    schema.create = [](QSqlDatabase &db) { execSql(db, QString::fromLatin1(kCreateStatement)); };
    return schema;
}

ShareEntriesDatabase::ShareEntriesDatabase(QString supportDir, QObject *parent)
    : QObject(parent)
    , m_supportDir(std::move(supportDir))
    , m_hooks(plainShareEntryHooks())
{ }

ShareEntriesDatabase::~ShareEntriesDatabase()
{
    // Running fetches signal this object when they end.
    for (QFuture<void> &future : m_running) {
        // waitForFinished() throws the job's exception again, and an exception leaving a
        // destructor would end the program.
        try {
            future.waitForFinished();
        } catch (...) {
            // Its caller holds the same future and sees the failure there.
        }
    }
}

// An empty hook falls back to the plain one, so the other methods can call both without a test.
void ShareEntriesDatabase::setEntryHooks(ShareEntryHooks hooks)
{
    const ShareEntryHooks plain = plainShareEntryHooks();
    m_hooks.completeEntry = hooks.completeEntry ? std::move(hooks.completeEntry) : plain.completeEntry;
    m_hooks.parentFolder = hooks.parentFolder ? std::move(hooks.parentFolder) : plain.parentFolder;
}

void ShareEntriesDatabase::setRetry(ShareListingRetry retry)
{
    m_retry = std::move(retry);
}

// m_worker is set only once openDatabase() has returned, so after a failure the next call tries
// again. No lock guards it, so calls must come from one thread.
std::shared_ptr<DatabaseWorker> ShareEntriesDatabase::shareEntriesDatabaseOpen()
{
    if (!m_worker) {
        ensureSupportDir(m_supportDir);
        m_worker = openDatabase(m_supportDir + QLatin1Char('/') + QLatin1String(kFileName), schema());
    }
    return m_worker;
}

QByteArray ShareEntriesDatabase::listingAddress(const QString &shareData)
{
    // Maps the URL alphabet to the standard one: "ab-_" is decoded as "ab+/", and text already in
    // the standard alphabet passes unchanged.
    QByteArray base64 = shareData.trimmed().toLatin1();
    base64.replace('-', '+').replace('_', '/');
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw StorageError(QStringLiteral("The share link's data is not base64url text"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder's result is lazy: the conversion to QString does the decoding, so hasError() may
    // be asked only after it.
    const QString text = utf8(*decoded);
    if (utf8.hasError())
        throw StorageError(QStringLiteral("The share link's data is not UTF-8 text"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        throw StorageError(QStringLiteral("The share link does not hold an http or https address"));
    return url.toEncoded();
}

QList<EntryRow> ShareEntriesDatabase::downloadShareListing(
    const QByteArray &address, const ShareListingRetry &retry, const ShareEntryHooks &hooks)
{
    HttpClient client; // one per fetch; closed on every path
    HttpRequest request;
    request.url = address;
    HttpResponse response;
    // With the defaults (3 retries, 500 ms, factor 1.5) the waits are 500, 750 and 1125 ms, so at
    // most four requests go out. A 503 on the last one leaves the loop and becomes an error below.
    for (int retries = 0;; ++retries) {
        response = client.send(request);
        if (response.status != 503 || retries >= retry.maxRetries)
            break;
        const double delay = double(retry.firstDelay.count()) * std::pow(retry.factor, retries);
        sleepFor(retry, std::chrono::milliseconds(qint64(std::llround(delay))));
    }
    if (response.status >= 400) {
        // The address may be presigned: its signature stays out of the message.
        QString message = QStringLiteral("Request to %1 failed with status %2")
                              .arg(redactSecrets(QString::fromUtf8(address)))
                              .arg(response.status);
        const QString phrase = reasonPhrase(response.status);
        // Status 404 ends the message with "404: Not Found."; an unlisted one such as 418 ends it
        // with "418." alone.
        if (!phrase.isEmpty())
            message += QStringLiteral(": ") + phrase;
        throw StorageError(message + QLatin1Char('.'));
    }

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString body = utf8(response.body);
    if (utf8.hasError())
        throw StorageError(QStringLiteral("The share listing is not UTF-8 text"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw StorageError(
            QStringLiteral("The share listing is not valid JSON: ") + parseError.errorString());
    // object() is empty for a document that is not an object, so the lookup may come before the
    // check. An empty list is valid and later empties the table.
    const QJsonValue files = document.object().value(QLatin1String("files"));
    if (!document.isObject() || !files.isArray())
        throw StorageError(QStringLiteral("The share listing has no \"files\" list"));

    QList<EntryRow> entries;
    for (const QJsonValue &value : files.toArray()) {
        if (!value.isObject())
            throw StorageError(QStringLiteral("The share listing holds an entry that is not an object"));
        EntryRow entry = EntryRow::fromMap(value.toObject().toVariantMap());
        // A non-empty shareId replaces the id before the hook runs, since the plain hook derives
        // path, name and parent from the id.
        if (entry.shareId && !entry.shareId->isEmpty())
            entry.id = *entry.shareId;
        hooks.completeEntry(entry);
        entries.append(entry);
    }
    return entries;
}

QFuture<void> ShareEntriesDatabase::fetchShareListingIntoDb(const QString &shareData)
{
    std::shared_ptr<DatabaseWorker> worker;
    // A failure to open is put into a finished future, so the caller finds it where download and
    // write errors also arrive.
    try {
        worker = shareEntriesDatabaseOpen();
    } catch (...) {
        QPromise<void> failed;
        failed.start();
        failed.setException(std::current_exception());
        failed.finish();
        return failed.future();
    }
    const ShareEntryHooks hooks = m_hooks;
    const ShareListingRetry retry = m_retry;
    QFuture<void> future = runInPool([this, shareData, hooks, retry] {
        // The whole listing is downloaded and parsed before the table is touched, so a failure up
        // to here leaves the old rows.
        const QList<EntryRow> entries = downloadShareListing(listingAddress(shareData), retry, hooks);
        writeEntries(entries, hooks);
        // Queued, so the signal is emitted on this object's thread. A failed write throws before
        // this line, and no signal follows.
        QMetaObject::invokeMethod(this, &ShareEntriesDatabase::changed, Qt::QueuedConnection);
    });
    track(future);
    return future;
}

QFuture<void> ShareEntriesDatabase::replaceShareEntries(const QList<EntryRow> &entries)
{
    // A failure to open is thrown by this call itself, not carried by the future.
    shareEntriesDatabaseOpen();
    const ShareEntryHooks hooks = m_hooks;
    QFuture<void> future = runInPool([this, entries, hooks] {
        writeEntries(entries, hooks);
        QMetaObject::invokeMethod(this, &ShareEntriesDatabase::changed, Qt::QueuedConnection);
    });
    track(future);
    return future;
}

void ShareEntriesDatabase::track(const QFuture<void> &future)
{
    m_running.removeIf([](const QFuture<void> &f) { return f.isFinished(); });
    m_running.append(future);
}

// Runs on a pool thread and blocks until the worker has done the SQL. The walk up ends only when
// parentFolder gives nullopt, so a supplied hook must reach the root.
void ShareEntriesDatabase::writeEntries(const QList<EntryRow> &entries, const ShareEntryHooks &hooks)
{
    // Every folder above an entry, once, in the order first met; a folder met again replaces it.
    QList<EntryRow> folders;
    QHash<QString, qsizetype> folderIndex;
    for (const EntryRow &entry : entries) {
        std::optional<EntryRow> parent = hooks.parentFolder(entry);
        while (parent) {
            const auto found = folderIndex.constFind(parent->id);
            if (found == folderIndex.constEnd()) {
                folderIndex.insert(parent->id, folders.size());
                folders.append(*parent);
            } else {
                // For "a/b/x" and "a/y" the list becomes "a/b", "a"; the second entry's "a"
                // overwrites the first in place, so the stored indexes still hold.
                folders[*found] = *parent;
            }
            parent = hooks.parentFolder(*parent);
        }
    }
    m_worker
        ->run([entries, folders](QSqlDatabase &db) {
            // One transaction: a failure keeps the share that was there before.
            SqlTransaction transaction(db);
            deleteRows(db, QStringLiteral("shareEntries"));
            for (const EntryRow &entry : entries) {
                qCDebug(shareEntriesLog) << "Inserting file ID:" << entry.id;
                // Conflicts abort here: a second entry with the same id fails the insert, and the
                // whole replacement is rolled back.
                insertRow(db, QStringLiteral("shareEntries"), entry.shareRow());
            }
            // A folder that the listing names itself keeps the listing's row.
            for (const EntryRow &folder : folders) {
                qCDebug(shareEntriesLog) << "Inserting folder ID:" << folder.id;
                insertRow(db, QStringLiteral("shareEntries"), folder.shareRow(), ConflictAlgorithm::Ignore);
            }
            transaction.commit();
        })
        .waitForFinished();
}

QFuture<EntryPage> ShareEntriesDatabase::queryShareEntries(
    int page, bool hideDotFiles, const ListingPageQuery &query)
{
    // A failure to open is thrown from this call. The arguments are captured by value because the
    // job can run after the call has returned.
    return shareEntriesDatabaseOpen()->run([page, hideDotFiles, query](QSqlDatabase &db) {
        const SqlClause where = entriesWhereClause(query, hideDotFiles, NameFilterStyle::NamesOptional);
        return readEntryPage(
            db, QStringLiteral("shareEntries"), where, entriesOrderClause(query, true), page);
    });
}

} // namespace halvane
