#pragma once

#include "s3/replies/storage_operation_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// A reply body that is not well-formed XML. Its text form begins with "XmlParseError: ".
class S3XmlParseError : public StorageOperationError
{
public:
    using StorageOperationError::StorageOperationError;
    QString toString() const override { return QStringLiteral("XmlParseError: ") + message(); }
};

// A well-formed reply that lacks an element the call needs.
class S3XmlMissingElementError : public StorageOperationError
{
public:
    using StorageOperationError::StorageOperationError;
};

// One element of a parsed reply. Names are local names, compared exactly; unknown elements
// are kept and ignored by the readers.
struct XmlElement
{
    QString name;
    QString ownText;
    QList<XmlElement> children;

    // The first direct child of that name, or null.
    const XmlElement *child(QStringView childName) const;
    // Every element of that name at any depth below this one, in document order.
    QList<const XmlElement *> descendants(QStringView elementName) const;
    // The first element of that name at any depth below this one, or null.
    const XmlElement *firstDescendant(QStringView elementName) const;
    // The whole text content, descendants' text included.
    QString text() const;

    std::optional<QString> childText(QStringView childName) const;
    // Throws S3XmlMissingElementError when absent.
    QString requiredChildText(QStringView childName) const;
};

// Parses one document; the root element is returned. Throws S3XmlParseError, also for a
// document nested deeper than 64 elements.
XmlElement parseXml(const QByteArray &utf8);

// ISO-8601 date-times as S3 writes them ("2009-10-12T17:50:30.000Z"); absent when invalid.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// Text escaped for XML content.
QString xmlEscape(const QString &text);

} // namespace halvane
