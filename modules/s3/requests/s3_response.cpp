/*
 * Gives access to reply headers and renders replies as text for logs and errors. Lookups compare
 * names exactly and rely on the lower-case names the struct holds. toString joins the status and
 * reason phrase with a body that redactS3Body has shortened and masked.
 */
#include "s3/requests/s3_response.h"

#include "core/network/redaction.h"

#include <QRegularExpression>

namespace halvane {

// Returns the first match. A missing header and one with an empty value look alike here; hasHeader
// tells them apart.
QByteArray S3Response::header(const QByteArray &lowerName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

bool S3Response::hasHeader(const QByteArray &lowerName) const
{
    for (const auto &entry : headers) {
        if (entry.first == lowerName)
            return true;
    }
    return false;
}

QString redactS3Body(const QByteArray &body)
{
    constexpr qsizetype maxBody = 2000;
    // The cut is made on bytes before decoding, which bounds the work of the patterns below. A
    // character split at byte 2000 decodes to a replacement character.
    QString text = QString::fromUtf8(body.left(maxBody));
    if (body.size() > maxBody)
        text += QStringLiteral("…");
    // Error replies of a failed signature check echo the signature the service was given.
    static const QRegularExpression provided(QStringLiteral("<SignatureProvided>[^<]*</SignatureProvided>"));
    text.replace(provided, QStringLiteral("<SignatureProvided>***</SignatureProvided>"));
    return redactSecrets(text);
}

QString S3Response::toString() const
{
    // The last two values go in with one call, so a "%3" inside the reason or body is not taken
    // for a placeholder.
    return QStringLiteral("Response{status: %1 %2, body: %3}")
        .arg(status)
        .arg(QString::fromLatin1(reasonPhrase), redactS3Body(body));
}

// For error replies without usable XML this phrase also becomes the error code and message, so
// changing a text changes what callers see.
QByteArray httpReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // An unlisted status still gets a text: 418 gives "HTTP 418".
        return "HTTP " + QByteArray::number(status);
    }
}

} // namespace halvane
