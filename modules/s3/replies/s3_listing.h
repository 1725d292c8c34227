#pragma once

#include "s3/replies/s3_xml.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// The owner of a listed object; read, but nothing of it is kept.
struct S3Owner
{
    QString toString() const { return QStringLiteral("Owner{}"); }
};

struct S3PrefixInfo
{
    std::optional<QString> prefix;
    // Throws when the record has no prefix.
    QString prefixText() const;
};

struct S3ObjectInfo
{
    QString eTag; // quotes removed; empty when the reply had none
    std::optional<QString> key;
    std::optional<QDateTime> lastModified;
    S3Owner owner;
    std::optional<qint64> size;
    std::optional<QString> storageClass;
    std::optional<QString> shareKey; // hosted share listings only
    std::optional<QString> thumbKey; // hosted share listings only

    QString toString() const;
};

struct S3ListObjectsPage
{
    bool isTruncated = false;
    std::optional<QString> nextContinuationToken;
    QList<S3ObjectInfo> objects;
    QList<S3PrefixInfo> prefixes;
    QList<S3PrefixInfo> sharePrefixes;
};

struct S3ObjectVersion
{
    QString etag; // as sent, quotes kept
    bool isLatest = false;
    QString key;
    QDateTime lastModified;
    S3Owner owner;
    qint64 size = 0;
    QString storageClass;
    QString versionId;

    QString toString() const;
};

struct S3DeleteMarker
{
    bool isLatest = false;
    QString key;
    QDateTime lastModified;
    S3Owner owner;
    QString versionId;

    QString toString() const;
};

struct S3ObjectVersionsPage
{
    bool isTruncated = false;
    std::optional<QString> nextKeyMarker;
    std::optional<QString> nextVersionIdMarker;
    QList<S3ObjectVersion> versions;
    QList<S3DeleteMarker> deleteMarkers;
    QList<S3PrefixInfo> commonPrefixes;
};

struct S3BucketInfo
{
    QDateTime creationDate;
    QString name;
    bool isDefault = false; // the hosted account's default bucket

    QString toString() const;
};

struct S3VersioningConfig
{
    std::optional<QString> status; // "Enabled", "Suspended", or absent when never set
};

// Readers of the reply bodies; each throws S3XmlParseError or S3XmlMissingElementError.
S3ListObjectsPage parseListObjectsPage(const QByteArray &body);
S3ObjectVersionsPage parseObjectVersionsPage(const QByteArray &body);
QList<S3BucketInfo> parseBucketList(const QByteArray &body);
S3VersioningConfig parseVersioningConfig(const QByteArray &body);

// Removes every leading and trailing double quote.
QString stripAllQuotes(const QString &text);
// Removes one leading and one trailing double quote.
QString stripOneQuotePair(const QString &text);

// The text an S3 call failure is shown with on connection forms: parser failures become a
// hint about the provider's health.
QString malformedXmlMessage(const QString &failureText);

} // namespace halvane
