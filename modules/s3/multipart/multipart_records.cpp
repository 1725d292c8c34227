/*
 * Translates between the XML of the multipart requests and the records the calls work with. The
 * two page parsers read the truncation flag and the markers from the root, then collect the
 * matching children in document order; missing or malformed required values throw instead of
 * giving a partial page. The remaining functions read the id of a new upload and write the part
 * list of a completion.
 */
#include "s3/multipart/multipart_records.h"

#include "s3/replies/s3_listing.h"
#include "s3/replies/s3_xml.h"

namespace halvane {

namespace {

// A decimal child; absent when missing or not a number.
std::optional<qint64> integerChild(const XmlElement &element, QStringView name)
{
    const std::optional<QString> text = element.childText(name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The flag tells a real 0 from text that is no number: " 12 " gives 12, "12a" gives no value.
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool truncatedFlag(const XmlElement &root)
{
    const std::optional<QString> text = root.childText(u"IsTruncated");
    // Case does not matter, and a reply without the element counts as the last page.
    return text && text->trimmed().toUpper() == u"TRUE";
}

} // namespace

S3PartsPage parsePartsPage(const QByteArray &body)
{
    const XmlElement root = parseXml(body);
    S3PartsPage page;
    page.isTruncated = truncatedFlag(root);
    if (const std::optional<QString> marker = root.childText(u"NextPartNumberMarker")) {
        bool ok = false;
        const int value = marker->trimmed().toInt(&ok);
        if (!ok)
            throw S3XmlMissingElementError(QStringLiteral("NextPartNumberMarker is not a number"));
        // 0 would mean the start of the list again, so it is left out, and listUploadParts stops
        // at a missing marker.
        if (value != 0)
            page.nextPartNumberMarker = value;
    }
    for (const XmlElement &child : root.children) {
        if (child.name != u"Part")
            continue;
        S3UploadedPart part;
        if (const std::optional<QString> etag = child.childText(u"ETag"))
            part.etag = stripOneQuotePair(*etag);
        // These three calls are made for the check alone and their results dropped. PartNumber and
        // Size are read again below as numbers, and LastModified is not stored.
        child.requiredChildText(u"PartNumber");
        child.requiredChildText(u"Size");
        child.requiredChildText(u"LastModified");
        if (const auto number = integerChild(child, u"PartNumber"))
            part.partNumber = int(*number);
        part.size = integerChild(child, u"Size");
        page.parts.append(part);
    }
    return page;
}

S3MultipartUploadsPage parseMultipartUploadsPage(const QByteArray &body)
{
    const XmlElement root = parseXml(body);
    S3MultipartUploadsPage page;
    page.isTruncated = truncatedFlag(root);
    // Markers are passed on as found, empty ones included; listUploadsOfKey sorts those out.
    page.nextKeyMarker = root.childText(u"NextKeyMarker");
    page.nextUploadIdMarker = root.childText(u"NextUploadIdMarker");
    for (const XmlElement &child : root.children) {
        if (child.name != u"Upload")
            continue;
        S3MultipartUploadInfo upload;
        // The date is mandatory because findExistingMultipartUpload picks the latest upload by it.
        // Key and id may be absent.
        const std::optional<QDateTime> initiated = parseIsoDateTime(child.requiredChildText(u"Initiated"));
        if (!initiated)
            throw S3XmlMissingElementError(QStringLiteral("Initiated in Upload is not a date"));
        upload.initiated = *initiated;
        upload.key = child.childText(u"Key");
        upload.uploadId = child.childText(u"UploadId");
        page.uploads.append(upload);
    }
    return page;
}

QString parseInitiateUploadId(const QByteArray &body)
{
    const XmlElement root = parseXml(body);
    // Looks at the root first, then at any depth below it, so the name of the enclosing element
    // does not matter.
    const XmlElement *id = root.name == u"UploadId" ? &root : root.firstDescendant(u"UploadId");
    if (!id)
        throw S3XmlMissingElementError(QStringLiteral("The initiate reply has no UploadId"));
    return id->text();
}

QString completeMultipartUploadXml(const QList<S3CompletedPart> &parts)
{
    QString xml = QStringLiteral("<CompleteMultipartUpload>");
    for (const S3CompletedPart &part : parts) {
        // A part without an ETag is written with an empty element, not skipped. The ETag is
        // escaped because it is text from the service and may hold characters that XML reserves.
        xml += QStringLiteral("<Part><ETag>") + xmlEscape(part.etag.value_or(QString()))
            + QStringLiteral("</ETag><PartNumber>") + QString::number(part.partNumber)
            + QStringLiteral("</PartNumber></Part>");
    }
    xml += QStringLiteral("</CompleteMultipartUpload>");
    return xml;
}

} // namespace halvane
