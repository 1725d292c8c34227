#pragma once

#include "core/settings/shared_enums.h"
#include "profiles/iso_date_time.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace halvane {

// A failure of the hosted API: a refused status, a reply of the wrong form or a missing token.
// The text is fit to show; it never carries a token or a secret.
class HostedApiError : public std::runtime_error
{
public:
    explicit HostedApiError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};

// One S3 access key of the hosted storage. Only the reply of a creation carries the secret
// (applicationKey); it is shown once and never logged.
struct HostedAccessKey
{
    QString accessKeyId;
    std::optional<QString> applicationKey;
    std::optional<QString> bucketName;
    std::optional<QString> keyName;
    std::optional<AccessType> accessType;
    IsoDateTime createdAt;
};

// Keys "accessKeyId", "applicationKey", "bucketName", "keyName", "accessType", "createdAt". An
// unknown or missing access type gives none; a missing id or creation time, or a value of the
// wrong type, raises HostedApiError.
HostedAccessKey parseHostedAccessKeyJson(const nlohmann::json &json);
// All six keys, absent values as null.
nlohmann::ordered_json hostedAccessKeyToJson(const HostedAccessKey &key);

// One session of the hosted account; aal is "aal1" or "aal2".
struct AccountSession
{
    QString id;
    QString userAgent;
    QString ip;
    QString aal;
    IsoDateTime createdAt;
    IsoDateTime updatedAt;
};

// Read from "createdAt"/"updatedAt"; every field is required (HostedApiError otherwise).
AccountSession parseAccountSessionJson(const nlohmann::json &json);
// Written with "created_at"/"updated_at", as the service's other clients expect.
nlohmann::ordered_json accountSessionToJson(const AccountSession &session);

// What listing replication needs to join the account's exchange.
struct HostedReplicationInfo
{
    QString replicationName;
    // UTC.
    QDateTime expireAt;
};

} // namespace halvane
