/*
 * Reads S3 listing replies into plain records and prints those records for logs. A body first
 * becomes an XML tree, from which the page readers pick elements by name at any depth and their
 * fields from direct children. Fields of an object page are mostly optional and stay empty when
 * absent, while versions, delete markers and buckets throw when a needed field is missing or
 * unreadable. One failure stops the whole page, so a caller gets a complete result or an
 * exception.
 */
#include "s3/replies/s3_listing.h"

#include "core/logging/logger.h"

namespace halvane {

namespace {

QString orNull(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

QString dateText(const std::optional<QDateTime> &value)
{
    return value ? value->toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Absent text, text that is not a number and a value beyond 64 bits all give an empty result; " 42
// " gives 42, since spaces are trimmed first.
std::optional<qint64> parseInteger(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// An unreadable number throws the same type as a missing element, so callers need one handler for
// both. The sign is not checked here.
qint64 requiredInteger(const XmlElement &element, QStringView name)
{
    const auto value = parseInteger(element.requiredChildText(name));
    if (!value)
        throw S3XmlMissingElementError(
            QStringLiteral("%1 in %2 is not a number").arg(name.toString(), element.name));
    return *value;
}

QDateTime requiredDate(const XmlElement &element, QStringView name)
{
    const auto value = parseIsoDateTime(element.requiredChildText(name));
    if (!value)
        throw S3XmlMissingElementError(
            QStringLiteral("%1 in %2 is not a date").arg(name.toString(), element.name));
    return *value;
}

S3PrefixInfo readPrefix(const XmlElement &element)
{
    return S3PrefixInfo { element.childText(u"Prefix") };
}

// Adds one entry per matching element in document order. An element without a Prefix still gets
// its entry, and the failure comes only when prefixText() is called on it.
QList<S3PrefixInfo> readPrefixes(const XmlElement &root, QStringView name)
{
    QList<S3PrefixInfo> out;
    for (const XmlElement *element : root.descendants(name))
        out.append(readPrefix(*element));
    return out;
}

// Absent text counts as false, and case and outer spaces do not matter.
bool isTrueText(const std::optional<QString> &text)
{
    return text && text->trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString S3PrefixInfo::prefixText() const
{
    if (!prefix)
        throw S3XmlMissingElementError(QStringLiteral("The listed prefix has no Prefix"));
    return *prefix;
}

QString S3ObjectInfo::toString() const
{
    return QStringLiteral(
        "Object{eTag: %1, key: %2, lastModified: %3, owner: %4, size: %5, storageClass: %6, "
        "shareKey: %7, thumbKey: %8}")
        .arg(eTag, orNull(key), dateText(lastModified), owner.toString(),
            size ? QString::number(*size) : QStringLiteral("null"), orNull(storageClass), orNull(shareKey),
            orNull(thumbKey));
}

QString S3ObjectVersion::toString() const
{
    return QStringLiteral(
        "ObjectVersion{eTag: %1, isLatest: %2, key: %3, lastModified: %4, owner: %5, size: %6, "
        "storageClass: %7, versionId: %8}")
        .arg(etag, boolText(isLatest), key, dateText(lastModified), owner.toString(), QString::number(size),
            storageClass, versionId);
}

QString S3DeleteMarker::toString() const
{
    return QStringLiteral(
        "DeleteMarkerEntry{isLatest: %1, key: %2, lastModified: %3, owner: %4, versionId: %5}")
        .arg(boolText(isLatest), key, dateText(lastModified), owner.toString(), versionId);
}

QString S3BucketInfo::toString() const
{
    return QStringLiteral("Bucket{creationDate: %1, name: %2, isDefault: %3}")
        .arg(dateText(creationDate), name, boolText(isDefault));
}

// Moves both ends inward and copies once. The bounds in the loops keep the ends from crossing, so
// text made only of quotes gives an empty string.
QString stripAllQuotes(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char('"'))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char('"'))
        --end;
    return text.mid(start, end - start);
}

// The two ends are tested separately, so a lone leading quote is removed too. Doubled quotes lose
// just the outer pair, unlike in stripAllQuotes().
QString stripOneQuotePair(const QString &text)
{
    QString out = text;
    if (out.startsWith(QLatin1Char('"')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char('"')))
        out.chop(1);
    return out;
}

// Objects and both kinds of prefix land in separate lists, so their relative order in the reply is
// lost.
S3ListObjectsPage parseListObjectsPage(const QByteArray &body)
{
    const XmlElement root = parseXml(body);
    S3ListObjectsPage page;
    // Required here: without it a caller could take a partial listing for a complete one. A text
    // other than "true", in whatever case, counts as false.
    page.isTruncated = root.requiredChildText(u"IsTruncated").trimmed().toLower() == u"true";
    page.nextContinuationToken = root.childText(u"NextContinuationToken");
    // These pointers lead into the tree held by root, which must stay alive and unchanged while
    // they are used.
    const auto contents = root.descendants(u"Contents");
    page.objects.reserve(contents.size());
    for (const XmlElement *element : contents) {
        S3ObjectInfo object;
        object.eTag = stripAllQuotes(element->childText(u"ETag").value_or(QString()));
        object.key = element->childText(u"Key");
        // A date that does not parse leaves the field empty, just as a missing one does, and the
        // object is still listed.
        if (const auto modified = element->childText(u"LastModified"))
            object.lastModified = parseIsoDateTime(*modified);
        // An empty size means that the reply gave no usable number, which differs from a size of
        // 0.
        object.size = parseInteger(element->childText(u"Size"));
        object.storageClass = element->childText(u"StorageClass");
        object.shareKey = element->childText(u"ShareKey");
        object.thumbKey = element->childText(u"ThumbKey");
        page.objects.append(std::move(object));
    }
    page.prefixes = readPrefixes(root, u"CommonPrefixes");
    page.sharePrefixes = readPrefixes(root, u"ShareCommonPrefixes");
    return page;
}

// Versions and delete markers are gathered in two passes, so each list keeps document order but
// their interleaving is lost. To show one history, a caller has to merge them, for example by key
// and date.
S3ObjectVersionsPage parseObjectVersionsPage(const QByteArray &body)
{
    const XmlElement root = parseXml(body);
    S3ObjectVersionsPage page;
    // Unlike in an object listing, a missing IsTruncated is accepted and means the last page.
    page.isTruncated = isTrueText(root.childText(u"IsTruncated"));
    page.nextKeyMarker = root.childText(u"NextKeyMarker");
    page.nextVersionIdMarker = root.childText(u"NextVersionIdMarker");
    for (const XmlElement *element : root.descendants(u"Version")) {
        S3ObjectVersion version;
        version.etag = element->requiredChildText(u"ETag");
        version.isLatest = element->requiredChildText(u"IsLatest").trimmed().toUpper() == u"TRUE";
        version.key = element->requiredChildText(u"Key");
        // A version without a readable date or size rejects the page, so the plain fields of the
        // record hold values from the reply, not defaults.
        version.lastModified = requiredDate(*element, u"LastModified");
        version.size = requiredInteger(*element, u"Size");
        version.storageClass = element->requiredChildText(u"StorageClass");
        version.versionId = element->requiredChildText(u"VersionId");
        page.versions.append(std::move(version));
    }
    for (const XmlElement *element : root.descendants(u"DeleteMarker")) {
        S3DeleteMarker marker;
        marker.isLatest = element->requiredChildText(u"IsLatest").trimmed().toUpper() == u"TRUE";
        marker.key = element->requiredChildText(u"Key");
        marker.lastModified = requiredDate(*element, u"LastModified");
        marker.versionId = element->requiredChildText(u"VersionId");
        page.deleteMarkers.append(std::move(marker));
    }
    page.commonPrefixes = readPrefixes(root, u"CommonPrefixes");
    return page;
}

namespace {

// Shared step behind parseBucketList(), working on a tree that is already parsed.
QList<S3BucketInfo> readBucketList(const XmlElement &root)
{
    // The list may be the root itself or sit somewhere below it, so a bare Buckets document reads
    // the same as a wrapped one.
    const XmlElement *buckets = root.name == u"Buckets" ? &root : root.firstDescendant(u"Buckets");
    if (!buckets)
        throw S3XmlMissingElementError(QStringLiteral("The bucket list has no Buckets"));
    QList<S3BucketInfo> out;
    // Each direct child is taken as a bucket whatever its name, so an unrelated child without a
    // date or a name makes the call throw. An empty Buckets element gives an empty list.
    for (const XmlElement &element : buckets->children) {
        S3BucketInfo bucket;
        bucket.creationDate = requiredDate(element, u"CreationDate");
        bucket.name = element.requiredChildText(u"Name");
        // Optional: without the element the bucket is not the default one.
        bucket.isDefault = element.childText(u"IsDefault").value_or(QString()).trimmed().toUpper() == u"TRUE";
        out.append(std::move(bucket));
    }
    return out;
}

} // namespace

QList<S3BucketInfo> parseBucketList(const QByteArray &body)
{
    return readBucketList(parseXml(body));
}

// Only a Status directly under the root is read, and its text is passed on unchecked.
S3VersioningConfig parseVersioningConfig(const QByteArray &body)
{
    const XmlElement root = parseXml(body);
    return S3VersioningConfig { root.childText(u"Status") };
}

QString malformedXmlMessage(const QString &failureText)
{
    // Parser failures are recognized by their text: either "Expected" together with "but found",
    // or the "XmlParseError: " prefix. Rewording such messages elsewhere would let them through to
    // the user unchanged.
    const bool malformed = (failureText.contains(QStringLiteral("Expected"))
                               && failureText.contains(QStringLiteral("but found")))
        || failureText.startsWith(QStringLiteral("XmlParseError: "));
    if (!malformed)
        return failureText;
    // The original text goes to the log because the returned hint no longer contains it.
    Logger::get(QString::fromLatin1(kInstanceLoggerName))
        .warning(QStringLiteral("Invalid response from endpoint: ") + failureText);
    return QStringLiteral("Received malformed XML response. Check your S3 provider health status, if problem "
                          "persists contact support.");
}

} // namespace halvane
