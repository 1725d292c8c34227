#pragma once

#include "core/network/http_client.h"
#include "profiles/storage_profile.h"
#include "s3/requests/s3_connection_settings.h"
#include "s3/replies/s3_listing.h"
#include "s3/replies/s3_object_records.h"
#include "s3/requests/s3_requester.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halvane {

// One S3 connection. Cheap to copy (copies share the learnt bucket regions). Every call blocks
// until the service answers: run it on a worker thread (QtConcurrent::run), never on the UI
// thread. Failures throw StorageOperationError kinds (S3ResponseError for error replies) and
// HttpError for transport failures, time-outs and cancellation.
class S3Client
{
public:
    // Throws S3InvalidPortError for a port outside 0..65535.
    explicit S3Client(S3ConnectionSettings settings);
    // The profile's endpoint must have been parsed (host, port and TLS flag present).
    static S3Client fromProfile(const StorageProfile &profile, const QString &corsProxyPrefix = {});

    const S3ConnectionSettings &settings() const { return m_state->settings; }
    const S3Requester &requester() const { return m_requester; }
    // A second requester over this connection (a multipart upload sets its own Content-MD5 rule).
    S3Requester makeRequester() const { return S3Requester(m_state); }

    QString getBucketRegion(const QString &bucket) const { return m_requester.getBucketRegion(bucket); }

    // Listings.
    S3ListObjectsPage listObjectsV2(const QString &bucket, const std::optional<QString> &prefix,
        const std::optional<QString> &continuationToken, const std::optional<QString> &delimiter,
        const std::optional<CancelToken> &cancel = std::nullopt,
        const std::optional<QString> &shareId = std::nullopt) const;
    // Every key under a prefix, following continuation tokens to the end.
    QList<S3ObjectInfo> listAllObjects(const QString &bucket, const QString &prefix,
        const std::optional<QString> &delimiter = std::nullopt,
        const std::optional<CancelToken> &cancel = std::nullopt) const;
    S3ObjectVersionsPage listObjectVersionsPage(const QString &bucket, const QString &prefix,
        const std::optional<QString> &keyMarker = std::nullopt,
        const std::optional<QString> &versionIdMarker = std::nullopt,
        const std::optional<CancelToken> &cancel = std::nullopt) const;
    QList<S3BucketInfo> listBuckets() const;
    S3VersioningConfig getBucketVersioning(const QString &bucket) const;
    void setBucketVersioning(const QString &bucket, bool enabled) const;

    // Objects.
    S3ObjectStat headObject(const QString &bucket, const QString &key, const HttpHeaders &extraHeaders = {},
        const std::optional<QString> &versionId = std::nullopt) const;
    // Streams the object (or `length` bytes from `start`) into the sink; return false there to
    // stop. Without a start only 200 is accepted, with one 200 or 206. No time limit; a body
    // that stalls fails. Returns the reply head (status and headers).
    S3Response getObjectRange(const QString &bucket, const QString &key, std::optional<qint64> start,
        qint64 length, const std::function<bool(const char *, qsizetype)> &sink,
        const std::optional<CancelToken> &cancel = std::nullopt,
        const std::optional<QString> &versionId = std::nullopt) const;
    // The whole object in memory; for small objects.
    QByteArray getObject(const QString &bucket, const QString &key,
        const std::optional<QString> &versionId = std::nullopt) const;
    // Writes the whole object into the device; returns the number of bytes written.
    qint64 downloadObject(const QString &bucket, const QString &key, QIODevice &target,
        const std::optional<CancelToken> &cancel = std::nullopt,
        const std::optional<QString> &versionId = std::nullopt) const;
    S3PutResult putObject(const QString &bucket, const QString &key, const QByteArray &data,
        const HttpHeaders &headers = {}, const std::optional<CancelToken> &cancel = std::nullopt) const;
    // A streamed upload of `size` bytes read from the device (sent as UNSIGNED-PAYLOAD).
    S3PutResult putObject(const QString &bucket, const QString &key, QIODevice &source, qint64 size,
        const HttpHeaders &headers = {}, const std::optional<CancelToken> &cancel = std::nullopt) const;
    // Server-side copy; `source` is the source bucket, "/" and the source key.
    S3CopyResult copyObject(const QString &bucket, const QString &destinationKey, const QString &source,
        const std::optional<QString> &versionId = std::nullopt, const HttpHeaders &extraHeaders = {}) const;
    void deleteObject(const QString &bucket, const QString &key,
        const std::optional<QString> &versionId = std::nullopt) const;

    // One DeleteObjects request of at most 1000 entries (more throw S3TooManyObjectsError).
    // Per-key failures come back in the result; the status must be 200.
    S3DeleteObjectsResult deleteObjectsBatch(
        const QString &bucket, const QList<ObjectVersionRef> &objects, bool quiet = true) const;
    // Deletes keys and versions in batches of 1000, one batch after another. Any key the
    // service reports as not deleted fails the call after the remaining batches.
    void deleteObjectVersions(const QString &bucket, const QList<ObjectVersionRef> &objects) const;
    // Plain deletes of keys, with the provider's quiet-mode rule; failures as above.
    void deleteObjects(const QString &bucket, const QStringList &keys) const;

    // Buckets.
    void createBucket(const QString &bucket) const;
    void deleteBucket(const QString &bucket) const;
    void putBucketCors(const QString &bucket, const QByteArray &corsXml) const;
    QByteArray getBucketCors(const QString &bucket) const;

    // Presigned URLs. GET: 1 to 604799 seconds (default), optionally on another host and for a
    // version. PUT: 3600 seconds, with the headers the upload will send signed in.
    QByteArray presignGetUrl(const QString &bucket, const QString &key, qint64 expirySeconds = 604799,
        const QString &hostOverride = {}, const std::optional<QString> &versionId = std::nullopt) const;
    QByteArray presignPutUrl(
        const QString &bucket, const QString &key, const HttpHeaders &headers = {}) const;

    static constexpr qsizetype kMaxDeleteBatch = 1000;
    static constexpr qint64 kMaxPresignedGetSeconds = 604799;
    static constexpr qint64 kPresignedPutSeconds = 3600;

private:
    void failOnDeleteErrors(qsizetype failed, qsizetype total, const QString &noun) const;

    std::shared_ptr<S3ClientState> m_state;
    S3Requester m_requester;
};

} // namespace halvane
