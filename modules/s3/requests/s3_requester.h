#pragma once

#include "core/network/http_client.h"
#include "s3/requests/s3_connection_settings.h"
#include "s3/requests/s3_request.h"
#include "s3/requests/s3_response.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace halvane {

// What a client's requests share: the settings and the learnt bucket regions.
struct S3ClientState
{
    S3ConnectionSettings settings;
    QMutex regionMutex;
    QHash<QString, QString> bucketRegions;
};

struct S3SendOptions
{
    QByteArray body; // always sent with its content-length, 0 when empty
    // A streamed body instead (never hashed: it is signed as UNSIGNED-PAYLOAD).
    std::function<qint64(char *, qint64)> bodySource;
    qint64 bodySize = -1;
    std::optional<QString> region; // absent: the bucket's region
    std::optional<CancelToken> cancel;
    // Limit for the reply head to arrive; the body then only has to keep moving. Zero: none.
    std::chrono::milliseconds timeout { std::chrono::seconds(20) };
};

// Builds, signs and sends the requests of one client. Blocking: call it on a worker thread.
class S3Requester
{
public:
    explicit S3Requester(std::shared_ptr<S3ClientState> state);

    const S3ConnectionSettings &settings() const { return m_state->settings; }
    // Both keys empty; such requests are still signed.
    bool anonymous() const;
    // The payload is hashed only where TLS does not protect it.
    bool signPayload() const;
    // Parts of a multipart upload carry Content-MD5 when set.
    bool contentMd5Enabled() const { return m_contentMd5Enabled; }
    void setContentMd5Enabled(bool enabled) { m_contentMd5Enabled = enabled; }

    QString getBucketRegion(const QString &bucket) const;

    S3Request signS3Request(const S3RequestTarget &target, const S3SendOptions &options) const;
    // Signed, sent and read whole; the status is not examined (see checkS3Response).
    S3Response sendS3Request(const S3RequestTarget &target, const S3SendOptions &options = {}) const;
    // Signed and sent; a reply with an accepted status streams its body into the sink, any
    // other reply is read whole and raised as S3ResponseError. Returns the reply head.
    S3Response sendStreamedS3Request(const S3RequestTarget &target, const S3SendOptions &options,
        const QList<int> &acceptedStatuses, const std::function<bool(const char *, qsizetype)> &sink) const;

    // A presigned URL for the method; the client's region (or us-east-1) is used without a lookup.
    QByteArray presignS3Url(const QByteArray &method, const QString &bucket, const QString &key,
        qint64 lifetimeSeconds, const QString &hostOverride = {}, const S3Query &query = {},
        const HttpHeaders &headers = {}) const;

private:
    QDateTime now() const;
    QByteArray applyUrlRewrites(const QByteArray &url) const;
    S3Response perform(const S3Request &request, const S3SendOptions &options,
        const std::function<bool(const char *, qsizetype)> &sink,
        const std::function<void(const HttpResponse &)> &onHead) const;

    std::shared_ptr<S3ClientState> m_state;
    bool m_contentMd5Enabled = false;
};

// Raises S3ResponseError for an error status (>= 400) or, when given, another status than expected.
void checkS3Response(const S3Response &response, std::optional<int> expectedStatus = std::nullopt);

} // namespace halvane
