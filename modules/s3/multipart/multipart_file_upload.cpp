/*
 * Uploads a file or a byte source as a multipart object, and offers the same as a job with
 * signals. uploadFileMultipart opens the file and hands it to uploadStreamMultipart, where the
 * calling thread reads the parts in order and a local pool sends them. A semaphore limits the
 * parts in flight, and the first exception of a part stops the sending and is rethrown as the
 * cause of a MultipartUploadError. Completion happens only after the pool has drained; a failure
 * before or during it leads to an abort attempt. MultipartUploadJob runs this on a worker and
 * reports back on its own thread.
 */
#include "s3/multipart/multipart_file_upload.h"

#include "core/logging/logger.h"
#include "profiles/profile_options.h"
#include "s3/checks/connection_check_ui.h"
#include "s3/multipart/multipart_upload.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// Rethrows the failure to choose a text by its type. The pointer must not be null, because
// rethrow_exception is undefined for that; the callers pass a caught exception or one they have
// tested.
QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StorageOperationError &error) {
        return error.toString();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

MultipartFileUploadOptions multipartOptionsForProfile(const StorageProfile &profile)
{
    MultipartFileUploadOptions options;
    // Only the profile's settings are filled in; headers, cancel token, callbacks and state store
    // keep their defaults for the caller to set.
    options.partSize = multipartPartSize(profile);
    // A stored 0 (or less) would let no part start at all.
    options.partsInFlight = int(std::clamp<qint64>(concurrentUploadTransfers(profile), 1, 64));
    options.contentMd5 = md5VerificationEnabled(profile);
    options.partTimeout = std::chrono::milliseconds(uploadTimeoutMs(profile));
    return options;
}

bool shouldUploadMultipart(const StorageProfile &profile, qint64 plainSize)
{
    // Verification forces multipart only above one part, while the threshold below is inclusive.
    // With 10 MiB parts and a 100 MiB threshold, a 20 MiB file goes multipart when MD5 is on and
    // in one request when it is off; a file of exactly 10 MiB does not count as needing it.
    const bool md5Needed = md5VerificationEnabled(profile) && plainSize > multipartPartSize(profile);
    if (md5Needed && !multipartUploadEnabled(profile))
        throw StorageOperationError(
            QStringLiteral("MD5 verification requires multipart upload to be enabled"));
    return md5Needed || (multipartUploadEnabled(profile) && plainSize >= multipartStartThreshold(profile));
}

QString uploadFileMultipart(const S3Client &client, const QString &bucket, const QString &key,
    const QString &filePath, const MultipartFileUploadOptions &options)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw StorageOperationError(QStringLiteral("Cannot open the file to upload: ") + file.errorString());
    const qint64 size = file.size();
    const qint64 mtimeMs = QFileInfo(filePath).lastModified().toMSecsSinceEpoch();
    // The lambda may hold the file by reference because the call blocks and reads the source only
    // on this thread.
    return uploadStreamMultipart(
        client, bucket, key, [&file](char *data, qint64 max) { return file.read(data, max); }, size, mtimeMs,
        options);
}

QString uploadStreamMultipart(const S3Client &client, const QString &bucket, const QString &key,
    const MultipartBodySource &source, qint64 size, qint64 mtimeMs, const MultipartFileUploadOptions &options)
{
    // A part size of 0 would never move the offset forward, and with no slots the first acquire
    // would wait forever.
    if (options.partSize <= 0 || options.partsInFlight <= 0)
        throw StorageOperationError(QStringLiteral("Invalid multipart settings"));

    S3Requester requester = client.makeRequester();
    requester.setContentMd5Enabled(options.contentMd5);
    const std::unique_ptr<S3ObjectUpload> upload = initS3ObjectUpload(client, requester, bucket, key,
        options.headers, options.onProgress, options.cancel, options.resumeParts);
    // Store, sleeper and time-out are set before the upload is started or resumed. Size,
    // modification time and part size go along to describe the content that the stored state
    // belongs to.
    if (options.stateStore)
        upload->setStateStore(options.stateStore, MultipartSource { size, mtimeMs, options.partSize });
    upload->setRetrySleeper(options.retrySleeper);
    upload->setPartTimeout(options.partTimeout);

    // Exactly `length` bytes from the source, or fewer when it ends or fails early.
    const auto readPart = [&source](qint64 length) {
        // The buffer starts uninitialized, so it must be cut to the filled length before it is
        // returned. A source may deliver less than asked: for 10 bytes it can give 4, then 6.
        QByteArray bytes(length, Qt::Uninitialized);
        qint64 filled = 0;
        while (filled < length) {
            const qint64 got = source(bytes.data() + filled, length - filled);
            if (got <= 0)
                break;
            filled += got;
        }
        bytes.truncate(filled);
        return bytes;
    };

    try {
        upload->startOrResumeMultipartUpload();

        std::mutex failureMutex;
        std::exception_ptr partFailure;
        {
            QThreadPool pool;
            pool.setMaxThreadCount(options.partsInFlight);
            QSemaphore slots(options.partsInFlight);
            // Parts are read here, in the order of the bytes, so part numbers follow that order;
            // at most partsInFlight of them are in memory at a time.
            qint64 offset = 0;
            // The body runs once even for size 0, which sends a single empty part; S3 does not
            // complete an upload that has no parts.
            do {
                if (upload->halted())
                    break;
                // The last part takes what is left: 25 MiB in parts of 10 MiB gives 10, 10 and 5.
                const qint64 length = std::min(options.partSize, size - offset);
                QByteArray bytes = readPart(length);
                // A short read means the source holds less than the announced size. Sending it
                // would shift all later bytes, so the upload ends here.
                if (bytes.size() != length) {
                    std::lock_guard lock(failureMutex);
                    partFailure = std::make_exception_ptr(
                        StorageOperationError(QStringLiteral("Reading the content to upload failed")));
                    upload->stopSendingParts();
                    break;
                }
                const int partNumber = upload->reservePartNumber();
                // Waits for a free slot, which holds back the reading as well when the network is
                // slower than the source.
                slots.acquire();
                // The number and the bytes are captured by value since the loop moves on; the rest
                // is by reference and has to outlive the task.
                pool.start([&, partNumber, bytes = std::move(bytes)] {
                    try {
                        upload->uploadPart(partNumber, bytes);
                    } catch (...) {
                        std::lock_guard lock(failureMutex);
                        if (!partFailure)
                            partFailure = std::current_exception();
                        upload->stopSendingParts();
                    }
                    // Reached after a failure too, as the catch above swallows the exception;
                    // otherwise the reading loop could wait for this slot forever.
                    slots.release();
                });
                offset += length;
            } while (offset < size);
            // The tasks use the semaphore, which is destroyed before the pool, so they must end
            // first. Afterwards partFailure can be read without the lock.
            pool.waitForDone();
        }

        // Tested before partFailure, so that a cancelled upload is reported as the user's request
        // even if parts failed along the way.
        if (options.cancel.isCancelled())
            throw UploadCancelledError();
        if (partFailure) {
            log().warning(QStringLiteral("Multipart part failed: ") + describe(partFailure));
            throw MultipartUploadError(
                QStringLiteral("Some multipart uploads failed. Please retry."), partFailure);
        }
        const std::optional<QString> etag = upload->completeMultipartUploadStep();
        if (!etag || etag->isEmpty())
            throw MultipartUploadError(QStringLiteral("Multipart upload failed. ETag is empty."));
        return *etag;
    } catch (...) {
        // Kept before the abort is tried: a failure of the abort is only logged, and the caller
        // still gets the original exception. Without an upload id there is nothing to abort.
        const std::exception_ptr first = std::current_exception();
        if (upload->uploadId()) {
            try {
                upload->abortMultipartUpload();
            } catch (...) {
                log().warning(QStringLiteral("Failed aborting multipart upload: ")
                    + describe(std::current_exception()) + QStringLiteral(" after exception: ")
                    + describe(first));
            }
        }
        std::rethrow_exception(first);
    }
}

MultipartUploadJob::MultipartUploadJob(S3Client client, QString bucket, QString key, QString filePath,
    MultipartFileUploadOptions options, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_bucket(std::move(bucket))
    , m_key(std::move(key))
    , m_filePath(std::move(filePath))
    , m_options(std::move(options))
{ }

MultipartUploadJob::~MultipartUploadJob()
{
    // The progress callback on the worker threads uses this object, so the upload has to end
    // before the members go.
    cancel();
    try {
        m_future.waitForFinished();
    } catch (...) {
        // The failure is the job's result and reaches listeners through finished().
    }
}

void MultipartUploadJob::start()
{
    if (m_running)
        return;
    m_running = true;
    // Wrapping onProgress in a copy leaves m_options with the user's callback; otherwise a second
    // start() would wrap the wrapper.
    MultipartFileUploadOptions options = m_options;
    // Progress comes from the part threads much more often than anyone can show it: at most one
    // queued report is pending, carrying the latest sum.
    auto latest = std::make_shared<std::atomic<qint64>>(0);
    auto pending = std::make_shared<std::atomic_bool>(false);
    const std::function<void(qint64)> userProgress = m_options.onProgress;
    options.onProgress = [this, latest, pending, userProgress](qint64 sent) {
        if (userProgress)
            userProgress(sent);
        latest->store(sent);
        if (!pending->exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this, latest, pending] {
                    // Cleared before the load: a value stored after the load then finds the flag
                    // down and queues a new report. In the reverse order the final sum could go
                    // unreported.
                    pending->store(false);
                    Q_EMIT progress(latest->load());
                },
                Qt::QueuedConnection);
        }
    };
    m_future = runOnWorker([client = m_client, bucket = m_bucket, key = m_key, path = m_filePath, options] {
        return uploadFileMultipart(client, bucket, key, path, options);
    });
    // A failure skips the first handler and arrives in the second. Both run on the job's thread
    // and clear m_running before the signal, so a slot sees the job as idle.
    m_future
        .then(this,
            [this](const QString &etag) {
                m_running = false;
                Q_EMIT finished(etag, QString());
            })
        .onFailed(this, [this](const std::exception &error) {
            m_running = false;
            const auto *storage = dynamic_cast<const StorageOperationError *>(&error);
            Q_EMIT finished(QString(), storage ? storage->message() : QString::fromUtf8(error.what()));
        });
}

void MultipartUploadJob::cancel()
{
    m_options.cancel.cancel();
}

} // namespace halvane
