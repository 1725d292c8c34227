/*
 * Keeps upload records on disk, one JSON file for each combination of service, bucket and key. The
 * file name is computed from those three, so load, save and remove reach a record without an
 * index. Each public operation on the records holds m_mutex, which orders the threads sharing one
 * store object but not separate objects or processes.
 */
#include "s3/multipart/upload_state_store.h"

#include "core/util/private_folder.h"

#include "core/resources/app_directories.h"
#include "core/logging/logger.h"
#include "s3/replies/storage_operation_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// A file that cannot be opened, broken JSON and a record fromJson refuses all give the same empty
// result; the callers decide what becomes of the file.
std::optional<UploadState> readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return UploadState::fromJson(document.object());
}

} // namespace

UploadStateStore::UploadStateStore()
    : UploadStateStore(defaultFolder())
{ }

UploadStateStore::UploadStateStore(QString folder)
    : m_folder(std::move(folder))
{ }

QString UploadStateStore::defaultFolder()
{
    return appSupportFolder() + QStringLiteral("/multipart_uploads");
}

QString UploadStateStore::pathFor(const QString &service, const QString &bucket, const QString &key) const
{
    // Keys may hold any character; the file is named after a digest of what identifies it.
    const QByteArray identity = service.toUtf8() + '\n' + bucket.toUtf8() + '\n' + key.toUtf8();
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".json");
}

std::optional<UploadState> UploadStateStore::load(
    const QString &service, const QString &bucket, const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const QString path = pathFor(service, bucket, key);
    if (!QFile::exists(path))
        return std::nullopt;
    std::optional<UploadState> state = readRecord(path);
    // The identity stored inside must match the one asked for, so a file copied or renamed to this
    // path is not taken for the key's record. A refused file is deleted and the caller starts
    // afresh.
    if (!state || state->service != service || state->bucket != bucket || state->key != key) {
        log().warning(QStringLiteral("Dropping unreadable multipart upload record: ") + path);
        QFile::remove(path);
        return std::nullopt;
    }
    return state;
}

void UploadStateStore::save(const UploadState &state) const
{
    QMutexLocker lock(&m_mutex);
    // A record names the bucket, key and upload id of a private upload: ours alone (0700, 0600).
    try {
        ensurePrivateFolder(m_folder);
    } catch (const PrivateFolderError &error) {
        throw StorageOperationError(QStringLiteral("Cannot create the folder: ") + error.message());
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure on the
    // way leaves the previous record whole.
    QSaveFile file(pathFor(state.service, state.bucket, state.key));
    if (!file.open(QIODevice::WriteOnly))
        throw StorageOperationError(QStringLiteral("Cannot write the upload record: ") + file.errorString());
    try {
        // Comes before the write, so that the content is never in a file with wider permissions.
        restrictToOwner(file);
    } catch (const PrivateFolderError &error) {
        file.cancelWriting();
        throw StorageOperationError(QStringLiteral("Cannot write the upload record: ") + error.message());
    }
    file.write(QJsonDocument(state.toJson()).toJson(QJsonDocument::Compact));
    // Also reports an earlier failed write, which is why the result of write is not looked at.
    if (!file.commit())
        throw StorageOperationError(QStringLiteral("Cannot write the upload record: ") + file.errorString());
}

void UploadStateStore::remove(const QString &service, const QString &bucket, const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    // A record that does not exist is no error; the result is ignored.
    QFile::remove(pathFor(service, bucket, key));
}

QList<UploadState> UploadStateStore::all() const
{
    QMutexLocker lock(&m_mutex);
    QList<UploadState> states;
    const QDir dir(m_folder);
    // Sorted by file name, that is by digest, which says nothing about age or key. Unlike load,
    // this skips an unreadable file without deleting it.
    for (const QString &name : dir.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name)) {
        if (std::optional<UploadState> state = readRecord(dir.filePath(name)))
            states.append(*state);
    }
    return states;
}

} // namespace halvane
