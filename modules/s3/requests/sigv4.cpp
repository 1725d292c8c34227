/*
 * Builds AWS Signature Version 4 signatures with Qt's hash and HMAC classes. sigV4Sign() runs the
 * whole chain: the request is reduced to a canonical text, the SHA-256 of that text goes into the
 * string to sign, and a key derived from the secret signs that string. Each step feeds the next,
 * so one different byte in the path, query or headers changes the signature. The file keeps no
 * state between calls apart from one constant header list.
 */
#include "s3/requests/sigv4.h"

#include "s3/requests/s3_uri_encoding.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace halvane {

namespace {

// Qt's hash() takes the message before the key, the reverse of this helper's order. The result is
// raw bytes, as the key chain needs; only the final signature is turned into hex.
QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Header values are signed trimmed, with inner runs of spaces cut to one.
QByteArray canonicalHeaderValue(const QByteArray &value)
{
    return value.simplified();
}

bool isUnsigned(const QByteArray &lowerName, const QList<QByteArray> &unsignedHeaders)
{
    for (const QByteArray &name : unsignedHeaders) {
        if (name.compare(lowerName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

const QList<QByteArray> &s3UnsignedHeaders()
{
    // Built once on first use, so the returned reference stays valid for callers that keep it.
    static const QList<QByteArray> names { "authorization", "content-length", "content-type", "user-agent" };
    return names;
}

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray sigV4AmzDate(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// An empty path signs as "/". Characters that a path segment may carry bare, such as parentheses,
// are escaped here: "/a(1)%20b" becomes "/a%281%29%20b".
QByteArray sigV4CanonicalUri(const QByteArray &encodedPath)
{
    if (encodedPath.isEmpty())
        return "/";
    // Already encoded: its escapes and separators stay as they are.
    return percentEncode(encodedPath, "%/");
}

QByteArray sigV4CanonicalQuery(const QByteArray &queryText)
{
    QList<QPair<QByteArray, QByteArray>> pairs;
    for (const auto &[name, value] : decodeQuery(queryText)) {
        // A signature cannot cover itself, so a presigned URL's own signature parameter is
        // skipped.
        if (name == "X-Amz-Signature")
            continue;
        // Decoding and encoding again gives one spelling for equal queries: "q=a+b" and "q=a%20b"
        // both sign as "q=a%20b". Sorting comes afterwards because the order must be that of the
        // encoded bytes.
        pairs.append({ sigV4Encode(name), sigV4Encode(value) });
    }
    std::sort(pairs.begin(), pairs.end());
    QByteArray out;
    for (const auto &[name, value] : pairs) {
        if (!out.isEmpty())
            out.append('&');
        out.append(name);
        // The "=" is written even without a value, so "b=2&a" gives "a=&b=2".
        out.append('=');
        out.append(value);
    }
    return out;
}

// Each HMAC result is the key of the next one, which binds the final key to one day, region and
// service. These must be the same values that stand in the credential scope.
QByteArray sigV4SigningKey(
    const QString &secretKey, const QByteArray &dateStamp, const QString &region, const QString &service)
{
    const QByteArray dateKey = hmac("AWS4" + secretKey.toUtf8(), dateStamp);
    const QByteArray regionKey = hmac(dateKey, region.toUtf8());
    const QByteArray serviceKey = hmac(regionKey, service.toUtf8());
    return hmac(serviceKey, "aws4_request");
}

namespace {

// Names lower-cased before sorting; repeated headers sign as one comma-joined value.
QList<QPair<QByteArray, QByteArray>> signedHeaderList(
    const HttpHeaders &input, const QList<QByteArray> &unsignedHeaders)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const auto &[name, value] : input) {
        const QByteArray lower = name.toLower();
        if (isUnsigned(lower, unsignedHeaders))
            continue;
        const QByteArray canonical = canonicalHeaderValue(value);
        auto it
            = std::find_if(headers.begin(), headers.end(), [&](const auto &h) { return h.first == lower; });
        // "X-A: 1" followed by "x-a: 2" becomes one entry, "x-a" with "1,2", in the order of
        // input.
        if (it != headers.end())
            it->second += ',' + canonical;
        else
            headers.append({ lower, canonical });
    }
    std::stable_sort(
        headers.begin(), headers.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return headers;
}

} // namespace

QByteArray sigV4SignedHeaders(const HttpHeaders &headers, const QList<QByteArray> &unsignedHeaders)
{
    QByteArray out;
    for (const auto &entry : signedHeaderList(headers, unsignedHeaders)) {
        if (!out.isEmpty())
            out += ';';
        out += entry.first;
    }
    return out;
}

// Signs only the headers it is given: the date it computes is returned in amzDate but not added to
// them. The payload hash is likewise taken as it comes.
SigV4Result sigV4Sign(const SigV4Input &input)
{
    SigV4Result result;
    result.amzDate = sigV4AmzDate(input.time);
    result.dateStamp = result.amzDate.left(8);
    result.credentialScope
        = result.dateStamp + '/' + input.region.toUtf8() + '/' + input.service.toUtf8() + "/aws4_request";
    // One list feeds both the header lines and the SignedHeaders names, so the two agree in order
    // and content.
    const auto headers = signedHeaderList(input.headers, input.unsignedHeaders);

    QByteArray canonicalHeaders;
    for (const auto &[name, value] : headers) {
        canonicalHeaders += name + ':' + value + '\n';
        if (!result.signedHeaders.isEmpty())
            result.signedHeaders += ';';
        result.signedHeaders += name;
    }

    // Each header line already ends with a newline; the extra one makes the empty line that
    // separates the headers from the list of their names.
    result.canonicalRequest = input.method.toUpper() + '\n' + sigV4CanonicalUri(input.encodedPath) + '\n'
        + sigV4CanonicalQuery(input.queryText) + '\n' + canonicalHeaders + '\n' + result.signedHeaders + '\n'
        + input.payloadHash;
    result.stringToSign = "AWS4-HMAC-SHA256\n" + result.amzDate + '\n' + result.credentialScope + '\n'
        + sha256Hex(result.canonicalRequest);
    const QByteArray key = sigV4SigningKey(input.secretKey, result.dateStamp, input.region, input.service);
    result.signature = hmac(key, result.stringToSign).toHex();
    result.authorization = "AWS4-HMAC-SHA256 Credential=" + input.accessKey.toUtf8() + '/'
        + result.credentialScope + ", SignedHeaders=" + result.signedHeaders
        + ", Signature=" + result.signature;
    return result;
}

} // namespace halvane
