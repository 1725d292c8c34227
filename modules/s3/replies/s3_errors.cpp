/*
 * Turns S3 error replies into a throwable record with a printable form, and checks names, prefixes
 * and ports. The checks return nothing: a bad value throws its own error type, so a caller can go
 * straight on after the call.
 */
#include "s3/replies/s3_errors.h"

#include "s3/replies/s3_xml.h"

#include <QRegularExpression>

namespace halvane {

namespace {

QString orNull(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

} // namespace

S3ErrorRecord S3ErrorRecord::fromXml(const XmlElement &error)
{
    return { error.childText(u"Code"), error.childText(u"Key"), error.childText(u"Message"),
        error.childText(u"VersionId") };
}

QString S3ErrorRecord::toString() const
{
    // One call with four values fills the places in a single pass, so a "%2" inside a key or
    // message is not replaced in turn.
    return QStringLiteral("Error{code: %1, key: %2, message: %3, versionId: %4}")
        .arg(orNull(code), orNull(key), orNull(message), orNull(versionId));
}

// The base class is initialized first, so it copies the message before the next line moves it
// away. The base cannot tell a missing message from an empty one; the optional kept here can.
S3ResponseError::S3ResponseError(
    std::optional<QString> message, std::optional<S3ErrorRecord> record, S3Response response)
    : StorageOperationError(message.value_or(QString()))
    , m_optionalMessage(std::move(message))
    , m_record(std::move(record))
    , m_response(std::move(response))
{ }

QString S3ResponseError::toString() const
{
    QString text = QStringLiteral("S3Error: ") + m_optionalMessage.value_or(QStringLiteral("No message"));
    if (m_record)
        text += QStringLiteral(", error: ") + m_record->toString();
    text += QStringLiteral(", response: ") + m_response.toString();
    return text;
}

void checkBucketName(const QString &name)
{
    static const QRegularExpression ipLike(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
    static const QRegularExpression shape(QStringLiteral("^[a-z0-9][a-z0-9.-]+[a-z0-9]$"));
    const bool valid = name.size() >= 3 && name.size() <= 63 && !name.contains(QStringLiteral(".."))
        && !ipLike.match(name).hasMatch() && shape.match(name).hasMatch();
    if (!valid)
        throw S3InvalidBucketNameError(QStringLiteral("Invalid bucket name: ") + name);
}

void checkObjectName(const QString &key)
{
    // S3 limits keys to 1024 bytes of UTF-8; counting UTF-16 units would let longer keys through.
    const qsizetype bytes = key.toUtf8().size();
    if (bytes < 1 || bytes > 1024)
        throw S3InvalidObjectNameError(QStringLiteral("Invalid object name: ") + key);
}

void checkPrefixLength(const QString &prefix)
{
    // Counted in UTF-8 bytes like the key, but an empty prefix passes.
    if (prefix.toUtf8().size() > 1024)
        throw S3InvalidPrefixError(QStringLiteral("Invalid prefix: ") + prefix);
}

void checkPort(int port)
{
    if (port < 0 || port > 65535)
        throw S3InvalidPortError(QStringLiteral("Invalid port number [%1]").arg(port));
}

} // namespace halvane
