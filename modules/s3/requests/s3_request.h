#pragma once

#include "core/network/http_client.h"
#include "s3/requests/s3_connection_settings.h"
#include "s3/requests/s3_uri_encoding.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// One S3 request being built and signed. Header names keep the case they were given in and
// compare without it.
struct S3Request
{
    QByteArray method;
    QByteArray scheme;
    QByteArray authority; // host, and ":" and port when not the scheme's default
    QByteArray path; // percent-encoded, dot segments kept
    QByteArray query; // encoded, without "?"
    HttpHeaders headers;
    QByteArray body;
    // A streamed body instead of `body` (see HttpRequest::bodySource).
    std::function<qint64(char *, qint64)> bodySource;
    qint64 bodySize = -1;
    // The URL after provider and proxy rewrites; empty when none applied.
    QByteArray rewrittenUrl;

    QByteArray url() const;
    QByteArray header(const QByteArray &name) const;
    // Replaces a header of that name (any case) or appends it.
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
};

// What one request addresses.
struct S3RequestTarget
{
    QByteArray method = "GET";
    QString bucket; // empty: the service root
    QString key; // empty: the bucket itself
    QString rawQuery; // written first, unchanged ("versioning", "delete")
    S3Query query;
    HttpHeaders headers;
    QString hostOverride; // presigned URLs on a custom domain
};

// A target addressing one object (one version of it when given), after the bucket and key are
// checked as valid names.
S3RequestTarget checkedObjectTarget(const QByteArray &method, const QString &bucket, const QString &key,
    const std::optional<QString> &versionId = std::nullopt);

// The AWS global endpoint, and the endpoint that serves a region.
bool isAwsGlobalHost(const QString &host);
QString awsRegionalHost(const QString &host, const QString &region);

// Builds the URL and base headers (host, then the target's headers); no signature yet.
S3Request buildS3Request(
    const S3ConnectionSettings &settings, const S3RequestTarget &target, const QString &region);

} // namespace halvane
