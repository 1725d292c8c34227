#pragma once

#include "core/network/http_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace halvane {

// The headers that S3 requests never sign: proxies and HTTP layers may change them.
const QList<QByteArray> &s3UnsignedHeaders();

// One request as Signature Version 4 sees it.
struct SigV4Input
{
    QByteArray method;
    QByteArray encodedPath; // as sent, percent-encoded
    QByteArray queryText; // as sent, without "?"
    HttpHeaders headers;
    QByteArray payloadHash;
    QDateTime time; // UTC
    QString region;
    QString service = QStringLiteral("s3");
    QString accessKey;
    QString secretKey;
    // Compared without case; the others are all signed.
    QList<QByteArray> unsignedHeaders = s3UnsignedHeaders();
};

struct SigV4Result
{
    QByteArray amzDate; // yyyyMMddTHHmmssZ
    QByteArray dateStamp; // yyyyMMdd
    QByteArray credentialScope;
    QByteArray signedHeaders;
    QByteArray canonicalRequest;
    QByteArray stringToSign;
    QByteArray signature; // lower-case hex
    QByteArray authorization; // the whole "AWS4-HMAC-SHA256 Credential=..." value
};

QByteArray sigV4AmzDate(const QDateTime &utc);
QByteArray sigV4CanonicalUri(const QByteArray &encodedPath);
// Sorted by name, then by value; repeated parameters are all kept. X-Amz-Signature is left out.
QByteArray sigV4CanonicalQuery(const QByteArray &queryText);
// The signed-header list ("host;x-amz-date") of a header set.
QByteArray sigV4SignedHeaders(
    const HttpHeaders &headers, const QList<QByteArray> &unsignedHeaders = s3UnsignedHeaders());
QByteArray sigV4SigningKey(
    const QString &secretKey, const QByteArray &dateStamp, const QString &region, const QString &service);

SigV4Result sigV4Sign(const SigV4Input &input);

QByteArray sha256Hex(const QByteArray &data);

} // namespace halvane
