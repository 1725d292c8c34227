/*
 * Converts between S3 object operations and their wire form: request bodies for batch deletes and
 * bucket creation, and records from head, copy and delete replies. Input that a record cannot do
 * without is checked while it is built, so a bad size or date throws instead of leaving a default
 * behind. Batch deletes differ in that failures come back as data, and a caller has to look at the
 * error list even when nothing was thrown.
 */
#include "s3/replies/s3_object_records.h"

#include "s3/replies/s3_errors.h"
#include "s3/replies/s3_listing.h"
#include "s3/replies/s3_xml.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QTimeZone>

namespace halvane {

// The stored names are lowered for the comparison but the argument is not, so it must arrive in
// lower case. The first match wins, and an absent header looks the same as one with an empty
// value.
QByteArray S3ObjectStat::metadataValue(const QByteArray &lowerName) const
{
    for (const auto &[name, value] : metadata) {
        if (name.toLower() == lowerName)
            return value;
    }
    return {};
}

QList<QPair<QByteArray, QByteArray>> filterObjectMetadata(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    static const QList<QByteArray> exact { "content-type", "cache-control", "content-encoding",
        "content-disposition", "content-language", "x-amz-website-redirect-location", "x-amz-request-id",
        "x-amz-id-2", "x-amz-version-id", "x-amz-storage-class", "x-amz-acl",
        "x-amz-server-side-encryption" };
    QList<QPair<QByteArray, QByteArray>> out;
    for (const auto &header : headers) {
        const QByteArray lower = header.first.toLower();
        // The two prefixes admit whole families of headers, such as "x-amz-meta-author". Matching
        // uses the lowered name while the header is kept with its original spelling.
        if (exact.contains(lower) || lower.startsWith("x-amz-meta-")
            || lower.startsWith("x-amz-server-side-encryption-"))
            out.append(header);
    }
    return out;
}

// Size and date are mandatory, the etag is not. The checks run in that order, so a reply lacking
// both size and date reports the size.
S3ObjectStat objectStatFromResponse(const S3Response &response)
{
    S3ObjectStat stat;
    if (!response.hasHeader("content-length"))
        throw StorageOperationError(QStringLiteral("The object's head has no content-length"));
    bool ok = false;
    stat.size = response.header("content-length").trimmed().toLongLong(&ok);
    // An empty, non-numeric or too large value clears the flag; a negative one parses and needs
    // its own test.
    if (!ok || stat.size < 0)
        throw StorageOperationError(QStringLiteral("The object's head has an invalid content-length"));
    if (response.hasHeader("etag"))
        stat.etag = stripOneQuotePair(QString::fromUtf8(response.header("etag")));
    if (!response.hasHeader("last-modified"))
        throw StorageOperationError(QStringLiteral("The object's head has no last-modified"));
    stat.lastModified = parseHttpDate(QString::fromUtf8(response.header("last-modified")));
    if (!stat.lastModified.isValid())
        throw StorageOperationError(QStringLiteral("The object's head has an invalid last-modified"));
    stat.metadata = filterObjectMetadata(response.headers);
    return stat;
}

// Keys and version ids are escaped because they may hold markup characters: an unescaped "a&b"
// would break the document. Nothing here limits the number of objects; splitIntoBatches() cuts a
// long list into parts, of 1000 by default.
QString deleteObjectsXml(const QList<ObjectVersionRef> &objects, bool quiet)
{
    QString xml = QStringLiteral("<Delete>");
    for (const ObjectVersionRef &object : objects) {
        xml += QStringLiteral("<Object><Key>") + xmlEscape(object.key) + QStringLiteral("</Key>");
        // Without a version id the element is left out altogether, not sent empty.
        if (object.versionId)
            xml += QStringLiteral("<VersionId>") + xmlEscape(*object.versionId)
                + QStringLiteral("</VersionId>");
        xml += QStringLiteral("</Object>");
    }
    if (quiet)
        xml += QStringLiteral("<Quiet>true</Quiet>");
    xml += QStringLiteral("</Delete>");
    return xml;
}

// An empty or blank body gives two empty lists instead of a parse error.
S3DeleteObjectsResult parseDeleteObjectsResult(const QByteArray &body)
{
    S3DeleteObjectsResult result;
    if (body.trimmed().isEmpty())
        return result;
    const XmlElement root = parseXml(body);
    // Must be tested on its own, because descendants() looks only below the root and would miss
    // it. The error is added without a key, as it concerns no single object.
    if (root.name == u"Error") {
        // A whole-request failure sent with status 200.
        S3DeleteError error;
        error.code = root.childText(u"Code").value_or(QString());
        error.message = root.childText(u"Message").value_or(QString());
        result.errors.append(error);
        return result;
    }
    for (const XmlElement *element : root.descendants(u"Deleted"))
        result.deleted.append(
            { element->childText(u"Key").value_or(QString()), element->childText(u"VersionId") });
    for (const XmlElement *element : root.descendants(u"Error")) {
        S3DeleteError error;
        error.key = element->childText(u"Key").value_or(QString());
        error.versionId = element->childText(u"VersionId");
        error.code = element->childText(u"Code").value_or(QString());
        error.message = element->childText(u"Message").value_or(QString());
        result.errors.append(error);
    }
    return result;
}

QString createBucketXml(const QString &region)
{
    return QStringLiteral("<CreateBucketConfiguration><LocationConstraint>") + xmlEscape(region)
        + QStringLiteral("</LocationConstraint></CreateBucketConfiguration>");
}

// LastModified is checked but not kept: a reply without a valid one is not accepted as a
// successful copy.
S3CopyResult parseCopyResult(const QByteArray &body)
{
    const XmlElement root = parseXml(body);
    S3CopyResult result;
    result.eTag = stripOneQuotePair(root.requiredChildText(u"ETag"));
    if (!parseIsoDateTime(root.requiredChildText(u"LastModified")))
        throw S3XmlMissingElementError(QStringLiteral("The copy reply has an invalid LastModified"));
    return result;
}

// The encoding covers the 16 raw digest bytes, giving 24 characters, not the hexadecimal form.
QByteArray s3ContentMd5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toBase64();
}

QDateTime parseHttpDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    // "EEE, dd MMM yyyy HH:mm:ss" is 25 characters; a zone or anything else may follow.
    const QString head = trimmed.left(25);
    // The fixed English locale is needed for names such as "Wed" and "Oct"; the system language
    // could reject them.
    QDateTime value = QLocale(QLocale::English, QLocale::UnitedStates)
                          .toDateTime(head, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    if (!value.isValid())
        return {};
    // Relabels the same clock time as UTC without converting it, so 07:28 stays 07:28.
    if (trimmed.endsWith(QStringLiteral("GMT")))
        value = QDateTime(value.date(), value.time(), QTimeZone::utc());
    return value;
}

// "photos" becomes "photos/", while empty text stays empty, as a lone slash would be a different
// prefix.
QString ensureTrailingSlashUnlessEmpty(const QString &text)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

} // namespace halvane
