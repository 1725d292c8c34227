#pragma once

#include "core/network/http_client.h"
#include "s3/multipart/multipart_records.h"
#include "s3/requests/retry_backoff.h"
#include "s3/requests/s3_client.h"
#include "s3/multipart/upload_state_store.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace halvane {

// A failure that a further attempt of a part may cure: transport failures other than a
// cancellation, time-outs, and every error of the S3 client.
bool isRetryablePartError(std::exception_ptr failure);

// One multipart upload in progress. Its calls block (run them on worker threads); parts may be
// sent from several threads at once, and every shared map changes under the upload's lock.
class S3ObjectUpload
{
public:
    static constexpr int kFirstPartNumber = 1;
    static constexpr int kMaxPartAttempts = 5;

    S3ObjectUpload(S3Client client, S3Requester requester, QString bucket, QString key, HttpHeaders headers,
        std::function<void(qint64)> onProgress, CancelToken cancelHandle, bool resumeParts);
    S3ObjectUpload(const S3ObjectUpload &) = delete;
    S3ObjectUpload &operator=(const S3ObjectUpload &) = delete;

    // Keeps a local record of the upload so that it can be continued after a restart. With a
    // store, only an upload this application started from the same source with the same headers
    // is continued; an unfinished upload of the key by another program is left alone. Call it
    // before startOrResumeMultipartUpload.
    void setStateStore(std::shared_ptr<UploadStateStore> store, MultipartSource source);
    // The wait between attempts of a part (default: sleeps).
    void setRetrySleeper(RetrySleeper sleeper);
    // Limit of one part request; zero for none (a stalled transfer still ends it).
    void setPartTimeout(std::chrono::milliseconds timeout);

    // Finds the unfinished upload to continue (and, with resumeParts, the parts the service
    // holds), or initiates a new one.
    void startOrResumeMultipartUpload();
    // Takes the next part number; parts are numbered in the order of these calls.
    int reservePartNumber();
    // Sends part n (unless the service holds the same bytes already), with retries. Returns
    // without sending when the upload is cancelled; the part then stays missing.
    void uploadPart(int partNumber, const QByteArray &bytes);
    // reservePartNumber and uploadPart in one.
    void uploadPartWithRetry(const QByteArray &bytes) { uploadPart(reservePartNumber(), bytes); }
    // The ETag of the finished object, absent when no upload id was set. Refuses (without a
    // request) unless every part from 1 to the last one taken has been stored.
    std::optional<QString> completeMultipartUploadStep();
    void abortMultipartUpload();
    // Parts not yet sending are skipped and running ones end, as on a cancellation (another
    // part failed for good, say).
    void stopSendingParts();
    // Cancelled or stopped.
    bool halted() const;
    // Sets part n's sent bytes and reports the sum over all parts.
    void reportPartProgress(int partNumber, qint64 bytes);

    const QString &bucket() const { return m_bucket; }
    const QString &key() const { return m_key; }
    const HttpHeaders &headers() const { return m_headers; }
    const CancelToken &cancelHandle() const { return m_cancel; }
    bool resumeParts() const { return m_resumeParts; }
    const S3Requester &requester() const { return m_requester; }
    std::optional<QString> uploadId() const;
    int nextPartNumber() const;
    QMap<int, S3CompletedPart> completedParts() const;
    QMap<int, qint64> partSizes() const;
    QMap<int, S3UploadedPart> existingParts() const;
    // Parts sent in this run and parts taken over from the service.
    int partsSent() const;
    int partsReused() const;

private:
    QString uploadPartOnce(int partNumber, const QByteArray &bytes, const HttpHeaders &headers);
    void recordPart(int partNumber, const QString &etag, qint64 size, bool reused);
    void saveState();
    void dropState();
    QString service() const;

    S3Client m_client;
    S3Requester m_requester;
    const QString m_bucket;
    const QString m_key;
    const HttpHeaders m_headers;
    const std::function<void(qint64)> m_onProgress;
    const CancelToken m_cancel;
    const bool m_resumeParts;
    std::atomic_bool m_stopped = false;

    std::shared_ptr<UploadStateStore> m_store;
    MultipartSource m_source;
    RetrySleeper m_sleeper = sleepFor;
    std::chrono::milliseconds m_partTimeout { 0 };

    mutable QMutex m_mutex; // guards the maps, the id and the record below
    int m_nextPartNumber = kFirstPartNumber;
    QMap<int, S3CompletedPart> m_completedParts;
    QMap<int, qint64> m_partSizes;
    QMap<int, S3UploadedPart> m_existingParts;
    std::optional<QString> m_uploadId;
    std::optional<UploadState> m_state;
    int m_partsSent = 0;
    int m_partsReused = 0;

    QMutex m_progressMutex; // keeps the reported sums in order
    QMap<int, qint64> m_progressByPart;
};

std::unique_ptr<S3ObjectUpload> initS3ObjectUpload(const S3Client &client, const S3Requester &requester,
    const QString &bucket, const QString &key, const HttpHeaders &headers,
    std::function<void(qint64)> onProgress, const CancelToken &cancelHandle, bool resumeParts);

} // namespace halvane
