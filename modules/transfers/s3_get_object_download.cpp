/*
 * Fetches one stored object by GET into a file or a memory buffer, decrypting it on the way. The
 * request is built once, then a large enough file is first offered to downloadInRanges; when that
 * declines, the same request runs as one stream. In the stream, body bytes pass through bodySink
 * to the decryptor and on to write, and the decryptor is finished only after the received size has
 * matched Content-Length. Both routes end in finishWith, which checks the reply's headers and sets
 * the file's time, so it has to run after the last write.
 */
#include "transfers/s3_get_object_download.h"

#include "core/logging/logger.h"
#include "core/network/client_identity.h"
#include "crypto/content_decryptor.h"
#include "crypto/crypto_error.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_options.h"
#include "s3/replies/s3_object_records.h"
#include "transfers/ranged_download.h"

#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// A header's values joined with ",".
QByteArray joinedHeader(const HttpHeaders &headers, const QByteArray &name, bool *present = nullptr)
{
    // Repeated headers are joined rather than dropped, so two Content-Length headers of 5 give
    // "5,5", which later fails to parse as a number and ends the download.
    QByteArrayList values;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    if (present)
        *present = !values.isEmpty();
    return values.join(',');
}

} // namespace

// Splits the text at the first dot and reads both sides as integers. "5." is taken as 5 seconds,
// while ".5" and an empty text are refused because a whole part is needed; a second dot fails the
// digit check.
bool setFileTimeFromDecimalSeconds(const QString &path, const QByteArray &seconds)
{
    const QByteArray text = seconds.trimmed();
    const qsizetype dot = text.indexOf('.');
    const QByteArray whole = dot < 0 ? text : text.left(dot);
    QByteArray fraction = dot < 0 ? QByteArray() : text.mid(dot + 1);
    bool ok = false;
    const qint64 secs = whole.toLongLong(&ok);
    if (!ok || whole.isEmpty() || whole.startsWith('+'))
        return false;
    for (char c : fraction) {
        if (c < '0' || c > '9')
            return false;
    }
    // Decimal digits read exactly, so a time written to the microsecond comes back unchanged.
    fraction = fraction.left(9).leftJustified(9, '0');
    // The fraction has nine digits by now: "25" became "250000000", and digits past the ninth were
    // cut, not rounded. toLong reads base 10, so leading zeros do no harm.
    long nanos = fraction.toLong();
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = secs;
    times[1].tv_nsec = secs < 0 && nanos ? 0 : nanos;
    if (secs < 0 && nanos) {
        // "-1.25": a quarter of a second before -1.
        times[1].tv_sec = secs - 1;
        // Nanoseconds count forward from tv_sec, so -1.25 is stored as -2 seconds plus 750000000.
        times[1].tv_nsec = 1000000000L - nanos;
    }
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

DownloadResult s3GetObjectDownload(const StorageProfile &profile, const S3GetObjectRequest &request)
{
    log().fine(QStringLiteral("GET request. ID: ") + request.key + QStringLiteral(", Dst: ")
        + (request.file ? request.file->fileName() : QStringLiteral("memory")) + QStringLiteral(", URL: ")
        + QUrl::fromEncoded(request.url).adjusted(QUrl::RemoveQuery).toString());
    if (!request.file && !request.outputBytes)
        throw StorageOperationError(
            QStringLiteral("You need to specify either file or outputBytes or writeResponseServiceWorker"));
    if (request.file && request.outputBytes)
        throw StorageOperationError(QStringLiteral("You need to specify one parameter only. Either file or "
                                                   "outputBytes or writeResponseServiceWorker"));

    HttpRequest get;
    get.url = request.url;
    // Sizes are checked against Content-Length: the body must come as stored, not re-encoded.
    get.headers.append(qMakePair(QByteArray("accept-encoding"), QByteArray("identity")));
    get.headers.append(qMakePair(QByteArray("user-agent"), clientIdentityString().toUtf8()));
    // A caller's header replaces a default of the same name in any letter case; when the caller
    // gives a name twice, the last one stays.
    for (const QPair<QByteArray, QByteArray> &header : request.headers) {
        get.headers.removeIf([&](const auto &existing) {
            return existing.first.compare(header.first, Qt::CaseInsensitive) == 0;
        });
        get.headers.append(header);
    }
    get.addUserAgent = false;
    get.receiveBufferSize = 256 * 1024;
    const auto timeout = std::chrono::milliseconds(downloadTimeoutMs(profile));
    // The cast below drops fractions of a second, so 500 ms would become 0; the maximum keeps it
    // at one second or more.
    get.connectTimeout = timeout;
    get.lowSpeedTime
        = std::max(std::chrono::seconds(1), std::chrono::duration_cast<std::chrono::seconds>(timeout));

    if (request.onProgress)
        request.onProgress(0);

    const std::optional<EncryptionConfig> encryption = encryptionConfigOf(profile);
    std::optional<QByteArray> dataKey;
    if (encryption)
        dataKey = dataKeyOf(*encryption);
    // The checks on the reply's headers once the content is in place.
    const auto finishWith = [&](const HttpHeaders &headers) {
        bool hasEtag = false;
        joinedHeader(headers, "etag", &hasEtag);
        // A missing ETag is only logged, while a missing or unreadable Last-Modified below throws,
        // although the content is already written by then.
        if (!hasEtag)
            log().warning(QStringLiteral("Non-S3 response. Missing ETag header. Endpoint: ") + profile.endpoint);

        bool hasMtime = false;
        const QByteArray mtime = joinedHeader(headers, "x-amz-meta-mtime", &hasMtime);
        if (request.keepRemoteModTime && request.file && hasMtime)
            setFileTimeFromDecimalSeconds(request.file->fileName(), mtime);

        bool hasLastModified = false;
        const QByteArray lastModified = joinedHeader(headers, "last-modified", &hasLastModified);
        if (!hasLastModified || !parseHttpDate(QString::fromLatin1(lastModified)).isValid())
            throw StorageOperationError(QStringLiteral("Missing last-modified header"));
        return DownloadResult {};
    };

    // An unknown stored size keeps the single stream, and so does a share's content key, which
    // RangedDownload has no field for. With the default limit, 268435456 bytes is the smallest
    // size to qualify.
    if (request.file && request.storedSize && *request.storedSize >= request.rangedFrom
        && !request.shareContentKey) {
        RangedDownload ranged;
        ranged.get = get;
        ranged.fileDescriptor = request.file->handle();
        ranged.streams = request.rangedStreams;
        ranged.dataKey = dataKey;
        ranged.cancel = request.cancel;
        ranged.onProgress = request.onProgress;
        if (const std::optional<HttpHeaders> headers = downloadInRanges(ranged))
            return finishWith(*headers);
    }

    std::optional<ContentDecryptor> decryptor;
    HttpResponse head;
    qint64 received = 0;
    QByteArray out;
    QByteArray errorBody;
    std::exception_ptr sinkFailure;

    const auto write = [&](const QByteArray &bytes) {
        if (bytes.isEmpty())
            return;
        if (request.file) {
            if (request.file->write(bytes) != bytes.size())
                throw StorageOperationError(
                    QStringLiteral("Writing the file failed: ") + request.file->errorString());
        } else {
            request.outputBytes->append(bytes);
        }
    };

    HttpCallbacks callbacks;
    callbacks.cancel = request.cancel;
    callbacks.onHead = [&](const HttpResponse &response) { head = response; };
    // An exception raised here does not leave through the HTTP client: it is kept in sinkFailure,
    // false asks for the transfer to stop, and the code after send throws it again.
    callbacks.bodySink = [&](const char *data, qsizetype size) {
        try {
            if (request.cancel.isCancelled())
                throw StorageOperationError(QStringLiteral("Download cancelled"));
            if (head.status != 200) {
                // An error reply's text, for the message; never written anywhere.
                if (errorBody.size() < 64 * 1024)
                    errorBody.append(data, std::min<qsizetype>(size, 64 * 1024 - errorBody.size()));
                // Going on lets the reply end normally, so its status reaches the checks after
                // send. The kept text stops at 65536 bytes: with 65000 held, a piece of 1000 adds
                // 536.
                return true;
            }
            // Made at the first piece, so an encrypted object without a key is refused before
            // anything is written.
            if (!decryptor) {
                const ContentFormat format = detectContentFormat(QByteArrayView(data, size));
                if (format != ContentFormat::Plain && !dataKey)
                    throw MissingEncryptionKeyError();
                decryptor.emplace(dataKey, request.shareContentKey);
            }
            received += size;
            if (request.onProgress)
                request.onProgress(received);
            out.clear();
            decryptor->push(QByteArrayView(data, size), out);
            write(out);
            return true;
        } catch (...) {
            sinkFailure = std::current_exception();
            return false;
        }
    };

    HttpResponse response;
    try {
        // One client per worker thread, so its connection is kept for the next download.
        thread_local HttpClient http;
        response = http.send(get, callbacks);
    } catch (const HttpError &) {
        // The kept exception goes first because it names the real cause, such as a failed write,
        // where the HttpError would only tell that the transfer broke off.
        if (sinkFailure)
            std::rethrow_exception(sinkFailure);
        if (request.cancel.isCancelled())
            throw StorageOperationError(QStringLiteral("Download cancelled"));
        throw;
    }
    if (sinkFailure)
        std::rethrow_exception(sinkFailure);
    if (response.status < 200 || response.status > 299)
        throw StorageOperationError(
            QStringLiteral("HTTP response code: %1%2")
                .arg(response.status)
                .arg(errorBody.isEmpty() ? QString() : QStringLiteral(". ") + QString::fromUtf8(errorBody)));
    // Other success codes, such as 206, are refused as well; bodySink has kept their bodies out of
    // the file or buffer.
    if (response.status != 200)
        throw StorageOperationError(QStringLiteral("Error status code: %1").arg(response.status));

    bool hasLength = false;
    const QByteArray lengthText = joinedHeader(response.headers, "content-length", &hasLength);
    bool lengthOk = false;
    const qint64 length = lengthText.trimmed().toLongLong(&lengthOk);
    // Without a length (or with a wrong one) an early end of the body could not be told apart.
    if (!hasLength || !lengthOk)
        throw StorageOperationError(
            QStringLiteral("Error incorrect size: %1 != missing content-length").arg(received));
    if (received != length)
        throw StorageOperationError(
            QStringLiteral("Error incorrect size: %1 != %2").arg(received).arg(length));

    // A reply without any body bytes never reached the point in bodySink that makes the decryptor,
    // yet finish still has to run.
    if (!decryptor)
        decryptor.emplace(dataKey, request.shareContentKey);
    out.clear();
    decryptor->finish(out);
    write(out);
    // Has to come before finishWith: buffered bytes written out later would replace the
    // modification time set there.
    if (request.file && !request.file->flush())
        throw StorageOperationError(
            QStringLiteral("Writing the file failed: ") + request.file->errorString());

    return finishWith(response.headers);
}

} // namespace halvane
