/*
 * Sends one object to S3 in numbered parts and can pick up an unfinished upload.
 * startOrResumeMultipartUpload comes first, since it settles the upload id that part requests
 * carry. Worker threads then take numbers and pass bytes to uploadPart, which adopts a matching
 * part the service holds or sends it with retries; both ways end in recordPart.
 * completeMultipartUploadStep looks for gaps before it asks the service to join the parts. m_mutex
 * guards the id, the parts and the local record, m_progressMutex the byte counts.
 */
#include "s3/multipart/multipart_upload.h"

#include "core/logging/logger.h"
#include "core/network/redaction.h"
#include "s3/multipart/multipart_calls.h"
#include "s3/replies/s3_errors.h"
#include "s3/replies/s3_listing.h"
#include "s3/requests/s3_logging.h"
#include "s3/replies/s3_xml.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

QString describe(const std::exception &error)
{
    if (const auto *storage = dynamic_cast<const StorageOperationError *>(&error))
        return storage->toString();
    return QString::fromUtf8(error.what());
}

// The service has no such call (s3rver: ListMultipartUploads, ListParts and abort).
bool isUnsupportedCall(const S3ResponseError &error)
{
    return error.status() == 501 || error.status() == 405 || error.code() == u"NotImplemented"
        || error.code() == u"MethodNotAllowed";
}

// Each worker thread keeps its own connections for the parts it sends.
HttpClient &partHttpClient()
{
    thread_local HttpClient client;
    return client;
}

} // namespace

// Rethrows the stored exception to sort it by type. A null pointer and types not named here,
// std::bad_alloc for one, count as final, so uploadPart gives up on them at once.
bool isRetryablePartError(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &error) {
        return error.kind() != HttpError::Kind::Cancelled;
    } catch (const StorageOperationError &) {
        return true;
    } catch (...) {
        return false;
    }
}

S3ObjectUpload::S3ObjectUpload(S3Client client, S3Requester requester, QString bucket, QString key,
    HttpHeaders headers, std::function<void(qint64)> onProgress, CancelToken cancelHandle, bool resumeParts)
    : m_client(std::move(client))
    , m_requester(std::move(requester))
    , m_bucket(std::move(bucket))
    , m_key(std::move(key))
    , m_headers(std::move(headers))
    , m_onProgress(std::move(onProgress))
    , m_cancel(std::move(cancelHandle))
    , m_resumeParts(resumeParts)
{ }

std::unique_ptr<S3ObjectUpload> initS3ObjectUpload(const S3Client &client, const S3Requester &requester,
    const QString &bucket, const QString &key, const HttpHeaders &headers,
    std::function<void(qint64)> onProgress, const CancelToken &cancelHandle, bool resumeParts)
{
    return std::make_unique<S3ObjectUpload>(
        client, requester, bucket, key, headers, std::move(onProgress), cancelHandle, resumeParts);
}

void S3ObjectUpload::setStateStore(std::shared_ptr<UploadStateStore> store, MultipartSource source)
{
    // Plain assignments without a lock, as in the two setters below: make them before worker
    // threads use the upload.
    m_store = std::move(store);
    m_source = source;
}

void S3ObjectUpload::stopSendingParts()
{
    // Atomic, so threads sending other parts see it without m_mutex. Nothing here sets it back, so
    // a stopped upload object stays stopped.
    m_stopped = true;
}

bool S3ObjectUpload::halted() const
{
    return m_stopped || m_cancel.isCancelled();
}

void S3ObjectUpload::setRetrySleeper(RetrySleeper sleeper)
{
    // An empty function falls back to sleepFor, because uploadPart calls m_sleeper without a
    // check.
    m_sleeper = sleeper ? std::move(sleeper) : RetrySleeper(sleepFor);
}

void S3ObjectUpload::setPartTimeout(std::chrono::milliseconds timeout)
{
    m_partTimeout = timeout;
}

QString S3ObjectUpload::service() const
{
    // The host is lowercased so that "Storage" and "storage" on port 9000 both give "storage:9000"
    // and find the same record.
    const S3ConnectionSettings &settings = m_client.settings();
    return settings.host.toLower() + QLatin1Char(':') + QString::number(settings.port);
}

std::optional<QString> S3ObjectUpload::uploadId() const
{
    // m_mutex is not recursive: code that holds it must read m_uploadId directly, as
    // completeMultipartUploadStep does. The same goes for the getters below, which return copies
    // that stay valid while workers go on.
    QMutexLocker lock(&m_mutex);
    return m_uploadId;
}

int S3ObjectUpload::nextPartNumber() const
{
    QMutexLocker lock(&m_mutex);
    return m_nextPartNumber;
}

QMap<int, S3CompletedPart> S3ObjectUpload::completedParts() const
{
    QMutexLocker lock(&m_mutex);
    return m_completedParts;
}

QMap<int, qint64> S3ObjectUpload::partSizes() const
{
    QMutexLocker lock(&m_mutex);
    return m_partSizes;
}

QMap<int, S3UploadedPart> S3ObjectUpload::existingParts() const
{
    QMutexLocker lock(&m_mutex);
    return m_existingParts;
}

int S3ObjectUpload::partsSent() const
{
    QMutexLocker lock(&m_mutex);
    return m_partsSent;
}

int S3ObjectUpload::partsReused() const
{
    QMutexLocker lock(&m_mutex);
    return m_partsReused;
}

// Expects m_mutex to be held, so that no other part changes the record while it is written.
void S3ObjectUpload::saveState()
{
    if (!m_store || !m_state)
        return;
    try {
        m_store->save(*m_state);
    } catch (const std::exception &error) {
        // The upload itself goes on; only its continuation after a restart is lost.
        log().warning(QStringLiteral("Cannot keep the multipart upload record: ") + describe(error));
    }
}

// Expects m_mutex to be held. Clearing m_state as well keeps a later recordPart from writing the
// removed record back.
void S3ObjectUpload::dropState()
{
    if (m_store)
        m_store->remove(service(), m_bucket, m_key);
    m_state.reset();
}

void S3ObjectUpload::startOrResumeMultipartUpload()
{
    std::optional<UploadState> record;
    if (m_store) {
        record = m_store->load(service(), m_bucket, m_key);
        if (record && !record->continues(m_headers, m_source)) {
            // Ours, but for other bytes or other metadata: it can only be thrown away.
            log().fine(QStringLiteral("Discarding stale multipart upload: ") + record->uploadId);
            // A failed abort is just logged, as the new upload does not depend on it. The record
            // goes either way, so the old upload is not tried again.
            try {
                deleteMultipartUpload(m_client, m_bucket, m_key, record->uploadId);
            } catch (const std::exception &error) {
                log().fine(QStringLiteral("Stale multipart upload not aborted: ") + describe(error));
            }
            m_store->remove(service(), m_bucket, m_key);
            record.reset();
        }
    }

    // Carries the decision through the rest of the method: an id means continue that upload, empty
    // means initiate one. With a store but no record neither branch below runs, so a new upload is
    // initiated.
    std::optional<QString> found;
    if (!m_store) {
        try {
            found = findExistingMultipartUpload(m_client, m_bucket, m_key);
        } catch (const S3ResponseError &error) {
            // A service without the listing (s3rver) still takes new uploads.
            if (!isUnsupportedCall(error))
                throw;
        }
    } else if (record) {
        try {
            // The key may have other unfinished uploads, so just the recorded id counts. If it is
            // not listed, found stays empty and a new upload takes its place.
            bool listed = false;
            for (const S3MultipartUploadInfo &upload : listUploadsOfKey(m_client, m_bucket, m_key))
                listed = listed || upload.uploadId == record->uploadId;
            if (listed)
                found = record->uploadId;
            else
                m_store->remove(service(), m_bucket, m_key);
        } catch (const S3ResponseError &error) {
            if (!isUnsupportedCall(error))
                throw;
            // Without the listing the record is all we know; the parts check below confirms it.
            found = record->uploadId;
        }
    }

    if (found && m_resumeParts) {
        QMap<int, S3UploadedPart> parts;
        try {
            for (const S3UploadedPart &part : listUploadParts(m_client, m_bucket, m_key, *found)) {
                // A part without a readable number cannot be matched to bytes; it is passed over
                // and gets sent again.
                if (part.partNumber)
                    parts.insert(*part.partNumber, part);
            }
        } catch (const S3ResponseError &error) {
            if (error.code() == u"NoSuchUpload") {
                // The service no longer knows the id; an empty found leads to the initiation
                // below.
                found.reset();
                if (m_store)
                    m_store->remove(service(), m_bucket, m_key);
            } else if (isUnsupportedCall(error)) {
                // The parts this application saw confirmed; any other part is sent again.
                if (record) {
                    for (auto it = record->parts.constBegin(); it != record->parts.constEnd(); ++it)
                        parts.insert(it.key(), S3UploadedPart { it->etag, it.key(), it->size });
                }
            } else {
                throw;
            }
        }
        if (found) {
            log().fine(QStringLiteral("Found existing multipart upload: ") + *found);
            QMutexLocker lock(&m_mutex);
            // These are candidates, not completed parts: uploadPart still compares each with the
            // bytes it is given, so the caller has to run through the whole source again.
            m_existingParts = parts;
            if (!parts.isEmpty())
                log().fine(QStringLiteral("Got existing parts, count: %1").arg(parts.size()));
        }
    } else if (found) {
        log().fine(QStringLiteral("Found existing multipart upload: ") + *found);
    }

    if (!found) {
        const QString id = initiateMultipartUpload(m_client, m_bucket, m_key, m_headers);
        log().fine(QStringLiteral("Init multipart upload: ") + id);
        found = id;
        // The new record replaces one left from a vanished upload. It is saved before the method
        // returns, so a stop during the first part still leaves an id to continue from.
        if (m_store) {
            UploadState state;
            state.service = service();
            state.bucket = m_bucket;
            state.key = m_key;
            state.uploadId = id;
            state.source = m_source;
            state.headers = m_headers;
            state.createdMs = QDateTime::currentMSecsSinceEpoch();
            record = state;
        }
    } else if (record && !m_resumeParts) {
        // Parts are sent again and overwrite what the service holds.
        record->parts.clear();
    }

    QMutexLocker lock(&m_mutex);
    m_uploadId = found;
    // Stays empty without a store, which turns saveState and the record update in recordPart into
    // no-ops.
    m_state = record;
    saveState();
}

int S3ObjectUpload::reservePartNumber()
{
    QMutexLocker lock(&m_mutex);
    // Hands out 1 first and leaves 2 as the next. A number taken is owed: if its part is never
    // stored, completion refuses.
    return m_nextPartNumber++;
}

void S3ObjectUpload::reportPartProgress(int partNumber, qint64 bytes)
{
    QMutexLocker lock(&m_progressMutex);
    // Replaces the part's earlier count instead of adding to it: with part 1 at 100 bytes and part
    // 2 at 40 the sum is 140, and when part 2 starts over it falls to 100. The callback runs under
    // m_progressMutex, so it must not call reportPartProgress itself.
    m_progressByPart.insert(partNumber, bytes);
    qint64 sum = 0;
    for (qint64 value : std::as_const(m_progressByPart))
        sum += value;
    if (m_onProgress)
        m_onProgress(sum);
}

// Saves the whole record after each part while m_mutex is held, so that an older list of parts
// cannot overwrite a newer one. Other threads wait for the lock meanwhile.
void S3ObjectUpload::recordPart(int partNumber, const QString &etag, qint64 size, bool reused)
{
    QMutexLocker lock(&m_mutex);
    m_completedParts.insert(partNumber, S3CompletedPart { etag, partNumber });
    m_partSizes.insert(partNumber, size);
    (reused ? m_partsReused : m_partsSent) += 1;
    if (m_state) {
        m_state->parts.insert(partNumber, UploadStatePart { etag, size });
        saveState();
    }
}

void S3ObjectUpload::uploadPart(int partNumber, const QByteArray &bytes)
{
    if (halted()) {
        qCDebug(lcS3).noquote() << "Upload cancelled, skipping block end. Part #" << partNumber;
        return;
    }

    HttpHeaders headers { { "Content-Length", QByteArray::number(bytes.size()) } };
    QByteArray md5;
    if (m_requester.contentMd5Enabled()) {
        // Kept as raw bytes, since the header needs base64 and the ETag comparison below needs
        // hex.
        md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
        headers.append({ "Content-MD5", md5.toBase64() });
    }

    if (m_resumeParts) {
        // Copies the entry out and releases the lock before recordPart takes it again.
        const std::optional<S3UploadedPart> existing = [&]() -> std::optional<S3UploadedPart> {
            QMutexLocker lock(&m_mutex);
            const auto it = m_existingParts.constFind(partNumber);
            return it == m_existingParts.constEnd() ? std::nullopt : std::optional(*it);
        }();
        if (existing && existing->etag) {
            if (md5.isEmpty())
                md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
            // S3 commonly uses the MD5 of a part, in hex, as its ETag. Where a service forms it
            // otherwise the comparison fails and the part is simply sent.
            if (QString::fromLatin1(md5.toHex()).compare(*existing->etag, Qt::CaseInsensitive) == 0) {
                const qint64 size = existing->size.value_or(bytes.size());
                recordPart(partNumber, *existing->etag, size, true);
                reportPartProgress(partNumber, size);
                return;
            }
        }
    }

    // With kMaxPartAttempts at 5, failures 1 to 4 may be followed by a wait and failure 5 is
    // thrown on. halted() is asked again on top because a stop may come during the wait.
    for (int attempt = 1;; ++attempt) {
        if (halted()) {
            qCDebug(lcS3).noquote() << "Upload cancelled, not retrying. Part #" << partNumber;
            return;
        }
        qCDebug(lcS3).noquote() << "Retry block start. Part #" << partNumber;
        try {
            const QString etag = uploadPartOnce(partNumber, bytes, headers);
            recordPart(partNumber, etag, bytes.size(), false);
            qCDebug(lcS3).noquote() << "Retry block end. Part #" << partNumber;
            return;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // A request that fails after a halt still throws, whereas a part not yet sending
            // returns quietly.
            if (attempt >= kMaxPartAttempts || !isRetryablePartError(failure) || halted())
                throw;
        }
        m_sleeper(randomBackoffDelay(attempt));
    }
}

// Makes one attempt and records nothing, so a throw leaves the part missing. The reply is recast
// as an S3Response to pass through the S3 client's error checks.
QString S3ObjectUpload::uploadPartOnce(int partNumber, const QByteArray &bytes, const HttpHeaders &headers)
{
    const QString id = uploadId().value_or(QString());
    log().fine(QStringLiteral("Uploading part number: %1, uploadID: %2").arg(partNumber).arg(id));

    S3RequestTarget target;
    target.method = "PUT";
    target.bucket = m_bucket;
    target.key = m_key;
    target.headers = headers;
    target.query = { { QStringLiteral("partNumber"), QString::number(partNumber) },
        { QStringLiteral("uploadId"), id } };
    // Signed as a streamed body: the payload is never hashed ("UNSIGNED-PAYLOAD").
    S3SendOptions options;
    // Yields no bytes, since this request is built for its signed headers and URL; the content
    // goes out as http.body, and bodySize gives its true length.
    options.bodySource = [](char *, qint64) -> qint64 { return 0; };
    options.bodySize = bytes.size();
    S3Request request = m_requester.signS3Request(target, options);
    request.setHeader("Content-Type", "application/octet-stream");

    HttpRequest http;
    http.method = request.method;
    http.url = request.rewrittenUrl.isEmpty() ? request.url() : request.rewrittenUrl;
    for (const auto &header : request.headers) {
        if (header.first.compare("host", Qt::CaseInsensitive) != 0)
            http.headers.append(header);
    }
    http.body = bytes;
    http.timeout = m_partTimeout;
    http.addUserAgent = false;
    http.lowSpeedBytesPerSecond = 1;
    http.lowSpeedTime = m_client.settings().stallTimeout;

    HttpCallbacks callbacks;
    // Belongs to this one request. m_stopped is a flag and not a token, so the progress callback
    // polls halted() and cancels here, which covers a stop as well as a cancellation.
    const CancelToken abort;
    callbacks.cancel = abort;
    callbacks.onProgress = [&](qint64 sent, qint64, qint64, qint64) {
        if (halted())
            abort.cancel();
        reportPartProgress(partNumber, sent);
    };
    // Each attempt starts from zero, so that bytes of a failed one do not stay in the sum.
    reportPartProgress(partNumber, 0);
    qCDebug(lcS3).noquote() << http.method << redactUrl(QString::fromUtf8(http.url));
    const HttpResponse reply = partHttpClient().send(http, callbacks);

    S3Response response;
    // A reply without a status counts as a 500, so that it cannot pass for a success.
    response.status = reply.status == 0 ? 500 : reply.status;
    response.reasonPhrase = httpReasonPhrase(response.status);
    for (const auto &[name, value] : reply.headers)
        response.headers.append({ name.toLower(), value });
    response.body = reply.body;
    // A status outside 200 to 299 that gets past this check must still not count as a stored part,
    // hence the second test.
    checkS3Response(response);
    if (response.status < 200 || response.status > 299)
        throw S3ResponseError(
            QStringLiteral("2xx expected, got %1").arg(response.status), std::nullopt, response);
    return response.hasHeader("etag") ? stripOneQuotePair(QString::fromUtf8(response.header("etag")))
                                      : QString();
}

std::optional<QString> S3ObjectUpload::completeMultipartUploadStep()
{
    QString id;
    QList<S3CompletedPart> parts;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_uploadId)
            return std::nullopt;
        id = *m_uploadId;
        // After three calls of reservePartNumber the next number is 4 and lastPart is 3; with part
        // 2 not stored, the error names "2 of 3". With no call lastPart is 0, which is refused
        // too.
        const int lastPart = m_nextPartNumber - 1;
        // Completing with a part missing would store a shorter object than the source.
        QStringList missing;
        for (int n = kFirstPartNumber; n <= lastPart; ++n) {
            if (!m_completedParts.contains(n))
                missing.append(QString::number(n));
        }
        if (lastPart < kFirstPartNumber)
            throw StorageOperationError(QStringLiteral("The multipart upload has no parts to complete"));
        if (!missing.isEmpty())
            throw StorageOperationError(
                QStringLiteral("The multipart upload is missing parts %1 of %2; it is not completed")
                    .arg(missing.join(QStringLiteral(", ")))
                    .arg(lastPart));
        // Ascending part numbers, the order S3 demands in a completion request.
        for (int n = kFirstPartNumber; n <= lastPart; ++n)
            parts.append(m_completedParts.value(n));
    }
    // Runs without the lock, as the service may take long to join the parts. If it throws, the
    // record stays and the upload can still be continued.
    const QString etag = completeMultipartUpload(m_client, m_bucket, m_key, id, parts);
    QMutexLocker lock(&m_mutex);
    dropState();
    return etag;
}

void S3ObjectUpload::abortMultipartUpload()
{
    const std::optional<QString> id = uploadId();
    if (!id)
        throw StorageOperationError(QStringLiteral("The multipart upload has no id to abort"));
    log().fine(QStringLiteral("Aborting multipart upload: ") + *id);
    // Comes before dropState so that, should it throw, the record still names the upload.
    deleteMultipartUpload(m_client, m_bucket, m_key, *id);
    QMutexLocker lock(&m_mutex);
    dropState();
}

} // namespace halvane
