#pragma once

#include "core/network/http_client.h"
#include "profiles/storage_profile.h"
#include "s3/multipart/upload_state_store.h"
#include "s3/replies/storage_operation_error.h"
#include "s3/requests/retry_backoff.h"
#include "s3/requests/s3_client.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace halvane {

// The user stopped the upload ("User request").
class UploadCancelledError : public StorageOperationError
{
public:
    UploadCancelledError()
        : StorageOperationError(QStringLiteral("User request"))
    { }
};

// A multipart upload that failed; the failure of the first failed part is kept as the cause.
class MultipartUploadError : public StorageOperationError
{
public:
    MultipartUploadError(QString message, std::exception_ptr cause = nullptr)
        : StorageOperationError(std::move(message))
        , m_cause(std::move(cause))
    { }
    std::exception_ptr cause() const { return m_cause; }

private:
    std::exception_ptr m_cause;
};

struct MultipartFileUploadOptions
{
    qint64 partSize = 10 * 1024 * 1024;
    int partsInFlight = 4;
    // Every part carries Content-MD5.
    bool contentMd5 = false;
    // Parts the service already holds with the same bytes are not sent again. Off for encrypted
    // content, whose bytes differ on every run.
    bool resumeParts = true;
    // Of the initiate request: content type, x-amz-meta-*, storage class.
    HttpHeaders headers;
    CancelToken cancel;
    // Bytes sent so far over the whole upload, parts taken over included. Called on worker
    // threads.
    std::function<void(qint64)> onProgress;
    // Where unfinished uploads are remembered across restarts; none: the newest unfinished
    // upload of the key on the service is continued, as found.
    std::shared_ptr<UploadStateStore> stateStore;
    RetrySleeper retrySleeper;
    std::chrono::milliseconds partTimeout { 300000 };
};

// The part size, parts in flight, MD5 rule and time-out that the profile asks for.
MultipartFileUploadOptions multipartOptionsForProfile(const StorageProfile &profile);

// Whether an upload of that many plain bytes goes multipart. Throws StorageOperationError when
// the profile asks for MD5 verification of a large file with multipart uploads turned off.
bool shouldUploadMultipart(const StorageProfile &profile, qint64 plainSize);

// Uploads a local file in parts and completes the object; returns its ETag. Blocks: run it on a
// worker thread. On any failure the upload is aborted; when the abort fails too (the service is
// out of reach), the upload stays on the service and in the state store, and the next upload of
// the same file to the same key continues it.
QString uploadFileMultipart(const S3Client &client, const QString &bucket, const QString &key,
    const QString &filePath, const MultipartFileUploadOptions &options);

// The same for content read from a source: it fills up to max bytes and returns the count, 0 at
// the end, or -1 on failure. size is the number of bytes it yields; mtimeMs identifies the
// content for a resume after a restart.
using MultipartBodySource = std::function<qint64(char *data, qint64 max)>;
QString uploadStreamMultipart(const S3Client &client, const QString &bucket, const QString &key,
    const MultipartBodySource &source, qint64 size, qint64 mtimeMs,
    const MultipartFileUploadOptions &options);

// uploadFileMultipart as a job for the UI thread: start() runs it on the thread pool, progress
// and the result arrive as queued signals.
class MultipartUploadJob : public QObject
{
    Q_OBJECT

public:
    MultipartUploadJob(S3Client client, QString bucket, QString key, QString filePath,
        MultipartFileUploadOptions options, QObject *parent = nullptr);
    // Cancels a running upload and waits for it to end.
    ~MultipartUploadJob() override;

    void start();
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void progress(qint64 bytesSent);
    // An empty error means success.
    void finished(const QString &etag, const QString &error);

private:
    S3Client m_client;
    QString m_bucket;
    QString m_key;
    QString m_filePath;
    MultipartFileUploadOptions m_options;
    bool m_running = false;
    QFuture<QString> m_future;
};

} // namespace halvane
