/*
 * Stores one object from a local file or a stream, encrypted or plain, and gives back its ETag.
 * The source is wrapped as a pull function, which the encrypting reader wraps again when needed,
 * and the result feeds either the multipart upload or a single PUT. Before any content is sent, a
 * HEAD request can show that the same object is already stored, and the upload then ends with the
 * stored ETag. The body can be read only once, so each route has to consume it exactly one time.
 * The size computed up front must equal what the body yields, because it is announced before the
 * bytes are sent.
 */
#include "transfers/s3_put_object_upload.h"

#include "core/logging/logger.h"
#include "core/network/client_identity.h"
#include "crypto/content_format.h"
#include "crypto/encrypting_reader.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_options.h"
#include "s3/multipart/multipart_file_upload.h"
#include "s3/multipart/upload_state_store.h"
#include "s3/replies/s3_errors.h"
#include "s3/requests/s3_client.h"
#include "transfers/file_modified_time.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <cmath>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Gives the first match. A missing header and an empty one look the same to the caller, which
// treats both as no time known.
QByteArray headerValue(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

std::optional<qint64> wholeSeconds(const QByteArray &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Rounds down, also below zero: "1700000000.999" gives 1700000000 and "-0.5" gives -1.
    return qint64(std::floor(value));
}

QString withoutQuery(const QByteArray &url)
{
    return QUrl::fromEncoded(url).adjusted(QUrl::RemoveQuery).toString();
}

// The pre-upload check: the stored object's ETag when it has the size to send and the same
// modification time in whole seconds.
std::optional<QString> unchangedObjectEtag(const S3Client &client, const StorageProfile &profile,
    const S3PutObjectRequest &request, qint64 sizeToSend)
{
    const QString &key = request.key;
    try {
        const S3ObjectStat stat = client.headObject(profile.bucketName, key,
            { { "user-agent", clientIdentityString().toUtf8() }, { "cache-control", "no-cache" } });
        const bool sameSize = stat.size == sizeToSend;
        const QByteArray remote = stat.metadataValue("x-amz-meta-mtime");
        const QByteArray local = headerValue(request.metadata, "x-amz-meta-mtime");
        const QString fields = key + QStringLiteral("), remote: ") + QString::fromUtf8(remote)
            + QStringLiteral(", local: ") + QString::fromUtf8(local);
        const std::optional<qint64> remoteSeconds = remote.isEmpty() ? std::nullopt : wholeSeconds(remote);
        const std::optional<qint64> localSeconds = local.isEmpty() ? std::nullopt : wholeSeconds(local);
        // A time that is missing or unreadable on either side counts as different, so the object
        // is sent. Whole seconds let a local 1700000000.123 match a stored 1700000000.
        if (!remoteSeconds || !localSeconds || *remoteSeconds != *localSeconds) {
            log().fine(QStringLiteral("Uploading. Mod time different (") + fields);
            return std::nullopt;
        }
        log().fine(QStringLiteral("Skipping. Mod time same (") + fields);
        // A matching object without an ETag gives an empty string inside the optional, so the
        // caller still skips the upload; only nullopt means "send it".
        if (sameSize)
            return stat.etag.value_or(QString());
        return std::nullopt;
    } catch (const S3ResponseError &error) {
        const int status = error.status();
        if (status == 404 || (status == 405 && isIdriveE2Host(profile))) {
            log().fine(QStringLiteral("Pre-upload check. Code: %1. Object (%2) doesn't exist. Uploading.")
                           .arg(status)
                           .arg(key));
            return std::nullopt;
        }
        // Keys that may write but not read can still upload: the check is given up, not the
        // transfer.
        if (status == 403) {
            log().warning(QStringLiteral("Can't HEAD (%1) due to permission issues.").arg(key));
            return std::nullopt;
        }
        // Other statuses, such as 500, end the whole upload here, before any content is sent.
        log().warning(QStringLiteral("Expected 404 (%1), got status code: %2").arg(key).arg(status));
        throw;
    }
}

// Tries the sources in order: the caller's type, the file suffix together with the first bytes,
// then the bytes alone. A stream has no first bytes here, so only its nameHint can help.
QString contentTypeFor(const S3PutObjectRequest &request, const QByteArray &headerBytes, bool namesEncrypted)
{
    if (request.contentType)
        return *request.contentType;
    // When names are encrypted, a guessed type would still tell what kind of file is stored.
    if (namesEncrypted)
        return QStringLiteral("application/octet-stream");
    static const QMimeDatabase database;
    const QString hint = request.nameHint.value_or(QString());
    // The database wants a file name, so the hint "png" is looked up as "x.png".
    QMimeType type = hint.isEmpty()
        ? QMimeType()
        : database.mimeTypeForFileNameAndData(QStringLiteral("x.") + hint, headerBytes);
    if ((!type.isValid() || type.isDefault()) && !headerBytes.isEmpty())
        type = database.mimeTypeForData(headerBytes);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

void throwIfCancelled(const CancelToken &cancel)
{
    if (cancel.isCancelled())
        throw TransferCancelledError();
}

} // namespace

HttpHeaders uploadMetadataHeaders(const StorageProfile &profile, std::optional<qint64> mtimeMs)
{
    HttpHeaders headers;
    // The fixed three decimals carry the milliseconds: 1700000000123 becomes "1700000000.123".
    if (mtimeMs)
        headers.append({ "x-amz-meta-mtime", QByteArray::number(double(*mtimeMs) / 1000.0, 'f', 3) });
    headers.append({ "user-agent", clientIdentityString().toUtf8() });
    if (profile.storageClass && !profile.storageClass->isEmpty())
        headers.append({ "x-amz-storage-class", profile.storageClass->toUtf8() });
    return headers;
}

qint64 uploadSizeToSend(qint64 plainSize, const std::optional<EncryptionConfig> &encryption)
{
    // The result serves as the Content-Length and is compared with the stored size in the
    // pre-upload check, so it has to agree with what the encrypting reader produces.
    return encryption ? encryptedSizeFromPlain(plainSize, encryption->v2CipherEnabled) : plainSize;
}

UploadResult s3PutObjectUpload(const StorageProfile &profile, const S3PutObjectRequest &request)
{
    const S3Client client = S3Client::fromProfile(profile);
    const QByteArray url = client.presignPutUrl(profile.bucketName, request.key, request.metadata);
    log().fine(
        QStringLiteral("PUT request. ID: ") + request.key + QStringLiteral(" URL: ") + withoutQuery(url));

    const bool hasFile = request.filePath.has_value();
    const bool hasStream = bool(request.stream);
    if (!hasFile && !hasStream)
        throw StorageOperationError(QStringLiteral("You need to specify at least file or stream"));
    if (hasFile && hasStream)
        throw StorageOperationError(QStringLiteral("You need to specify either file or stream"));

    std::unique_ptr<QFile> file;
    // A copy, since nameHint is replaced by the file's suffix below while the request stays const.
    S3PutObjectRequest effective = request;
    QByteArray headerBytes;
    qint64 size = request.streamSize;
    qint64 mtimeMs = 0;
    EncryptingReader::Source plainSource = request.stream;
    if (hasFile) {
        file = std::make_unique<QFile>(*request.filePath);
        if (!file->open(QIODevice::ReadOnly))
            throw StorageOperationError(
                QStringLiteral("Cannot open the file to upload: ") + file->errorString());
        const QFileInfo info(*request.filePath);
        effective.nameHint = info.suffix().toLower();
        // peek leaves the read position at 0, so the body still starts with these bytes.
        headerBytes = file->peek(8);
        size = file->size();
        mtimeMs = fileModifiedMs(*request.filePath);
        // The source reads through the raw pointer, so `file` has to stay alive until the last
        // read of the body.
        plainSource = EncryptingReader::deviceSource(file.get());
    }
    // Also catches a stream whose streamSize was left at its default of -1.
    if (size < 0)
        throw StorageOperationError(QStringLiteral("The size of the stream to upload is unknown"));

    const qint64 sizeToSend = uploadSizeToSend(size, request.encryption);
    // Objects of 10000 bytes or fewer are sent without asking. An unset knownAbsent counts as "not
    // known", so the check still runs.
    if (headSkipSameFilesEnabled(profile) && sizeToSend > 10000 && !request.force
        && !(request.knownAbsent && request.knownAbsent(request.key))) {
        if (const std::optional<QString> etag = unchangedObjectEtag(client, profile, request, sizeToSend))
            return UploadResult { *etag };
    }
    // The HEAD request is not given the cancel token, so a cancel made meanwhile is noticed here,
    // before the body is read.
    throwIfCancelled(request.cancel);

    // The body: the plaintext, or the encrypted object made from it one chunk at a time.
    std::shared_ptr<EncryptingReader> encrypting;
    EncryptingReader::Source body = plainSource;
    if (request.encryption) {
        encrypting = std::make_shared<EncryptingReader>(
            ContentCipherStream::forWriting(
                request.encryption->v2CipherEnabled, dataKeyOf(*request.encryption)),
            plainSource, size);
        // std::function needs a copyable target, hence the shared pointer. Copies of `body` share
        // one reader and its position, so a second copy does not start over.
        body = [encrypting](char *data, qint64 max) { return encrypting->read(data, max); };
    }

    HttpHeaders objectHeaders = request.metadata;
    const bool namesEncrypted = request.encryption && request.encryption->filepathEncryptionEnabled;
    objectHeaders.append({ "content-type", contentTypeFor(effective, headerBytes, namesEncrypted).toUtf8() });

    if (request.onProgress)
        request.onProgress(0);

    const bool md5 = md5VerificationEnabled(profile) && size > multipartPartSize(profile);
    // The choice goes by the plain size, while the multipart upload itself is told the encrypted
    // one.
    if (shouldUploadMultipart(profile, size)) {
        MultipartFileUploadOptions options = multipartOptionsForProfile(profile);
        options.headers = objectHeaders;
        options.cancel = request.cancel;
        options.onProgress = request.onProgress;
        // Encrypted parts differ on every run (fresh nonce): they are all sent again.
        options.resumeParts = !request.encryption;
        options.stateStore = request.stateStore ? request.stateStore : std::make_shared<UploadStateStore>();
        try {
            return UploadResult { uploadStreamMultipart(
                client, profile.bucketName, request.key, body, sizeToSend, mtimeMs, options) };
        } catch (const UploadCancelledError &) {
            // Gives callers one cancel type for both the multipart and the single PUT route.
            throw TransferCancelledError();
        }
    }

    HttpRequest put;
    put.method = "PUT";
    put.url = url;
    put.headers = objectHeaders;
    put.headers.prepend({ "content-length", QByteArray::number(sizeToSend) });
    put.addUserAgent = false;
    const auto timeout = std::chrono::milliseconds(uploadTimeoutMs(profile));
    put.connectTimeout = timeout;
    put.lowSpeedTime = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    put.bodySize = sizeToSend;
    if (md5) {
        // The digest has to be in the headers before the body goes out, and the source cannot be
        // read twice, so the whole body is held in memory and sent from there. When encrypting,
        // the digest covers the encrypted bytes.
        QByteArray whole;
        whole.reserve(sizeToSend);
        char buffer[65536];
        for (qint64 got; (got = body(buffer, sizeof buffer)) > 0;)
            whole.append(buffer, got);
        // The loop ends alike at the end of the data and on a read error (0 or negative); the size
        // tells them apart.
        if (whole.size() != sizeToSend)
            throw StorageOperationError(QStringLiteral("Reading the content to upload failed"));
        put.headers.append(
            { "content-md5", QCryptographicHash::hash(whole, QCryptographicHash::Md5).toBase64() });
        put.body = whole;
    } else {
        put.bodySource = body;
    }

    HttpCallbacks callbacks;
    callbacks.cancel = request.cancel;
    callbacks.onProgress = [&request](qint64 sent, qint64, qint64, qint64) {
        if (request.onProgress)
            request.onProgress(sent);
    };
    HttpResponse response;
    try {
        // One client per worker thread, so its connection is kept for the next upload.
        thread_local HttpClient http;
        response = http.send(put, callbacks);
    } catch (const HttpError &error) {
        // The token is checked too, so a transfer that fails for another reason after a cancel is
        // still reported as cancelled.
        if (error.kind() == HttpError::Kind::Cancelled || request.cancel.isCancelled())
            throw TransferCancelledError();
        throw;
    }
    if (response.status != 200)
        throw StorageOperationError(QStringLiteral("FileUploadPut HTTP status code: %1 %2")
                                        .arg(response.status)
                                        .arg(QString::fromUtf8(response.body.left(2000))));
    // The header carries the ETag in quotes: "\"abc\"" becomes "abc". A reply without the header
    // gives an empty etag, and the upload still counts as done.
    QByteArray etag = response.header("etag");
    while (etag.startsWith('"'))
        etag.remove(0, 1);
    while (etag.endsWith('"'))
        etag.chop(1);
    return UploadResult { QString::fromUtf8(etag) };
}

} // namespace halvane
