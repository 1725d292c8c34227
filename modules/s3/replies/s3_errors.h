#pragma once

#include "s3/requests/s3_response.h"
#include "s3/replies/storage_operation_error.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

struct XmlElement;

// The fields of an S3 XML error reply.
struct S3ErrorRecord
{
    std::optional<QString> code;
    std::optional<QString> key;
    std::optional<QString> message;
    std::optional<QString> versionId;

    // From an "Error" element's children.
    static S3ErrorRecord fromXml(const XmlElement &error);
    QString toString() const;
};

// An error reply of the service, or a status other than the one expected. Prints as
// "S3Error: " and the message, then the record and the reply.
class S3ResponseError : public StorageOperationError
{
public:
    S3ResponseError(std::optional<QString> message, std::optional<S3ErrorRecord> record, S3Response response);

    std::optional<S3ErrorRecord> record() const { return m_record; }
    const S3Response &response() const { return m_response; }
    int status() const { return m_response.status; }
    // The S3 error code ("NoSuchKey", "AccessDenied"), empty when there is no record.
    QString code() const { return m_record && m_record->code ? *m_record->code : QString(); }
    QString toString() const override;

private:
    std::optional<QString> m_optionalMessage;
    std::optional<S3ErrorRecord> m_record;
    S3Response m_response;
};

// Validation failures, raised before any request is sent.
class S3InvalidPortError : public StorageOperationError
{
public:
    using StorageOperationError::StorageOperationError;
};
class S3InvalidBucketNameError : public StorageOperationError
{
public:
    using StorageOperationError::StorageOperationError;
};
class S3InvalidObjectNameError : public StorageOperationError
{
public:
    using StorageOperationError::StorageOperationError;
};
class S3InvalidPrefixError : public StorageOperationError
{
public:
    using StorageOperationError::StorageOperationError;
};
class S3InvalidExpiryError : public StorageOperationError
{
public:
    using StorageOperationError::StorageOperationError;
};
class S3TooManyObjectsError : public StorageOperationError
{
public:
    using StorageOperationError::StorageOperationError;
};

void checkBucketName(const QString &name);
void checkObjectName(const QString &key);
void checkPrefixLength(const QString &prefix);
void checkPort(int port);

} // namespace halvane
