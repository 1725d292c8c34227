#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace halvane {

// A received message that is not a valid event. Its text names the fault, never the body.
class ReplicationEventError : public std::runtime_error
{
public:
    explicit ReplicationEventError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
};

// A listing change sent between the devices of one account.
struct ReplicationEvent
{
    // The object key of the entry.
    QString id;
    // profileIdWithoutEncryptionKey of the sender's profile.
    QString credentialsId;
    // The sender's installation id.
    QString installationId;
    std::optional<qint64> file_size;
    std::optional<QDateTime> created_at;
    std::optional<QDateTime> updated_at;
    // "folder" or the entry's file type.
    std::optional<QString> type;
    std::optional<QString> etag;
    std::optional<bool> isRemove;
    QDateTime creationTime;

    bool isRemoval() const { return isRemove.value_or(false); }
    bool isFolder() const { return type == QStringLiteral("folder"); }

    // Keys in the order "id", "credentialsId", "installationId", "etag", "file_size",
    // "created_at", "updated_at", "type", "isRemove", "creationTime"; times as ISO 8601 text,
    // "type" as "folder" or "file", null values dropped.
    nlohmann::ordered_json toJson() const;
    QByteArray toJsonText() const;
    // Raises ReplicationEventError when the text is not a JSON object, an identifier is not a
    // non-empty text, an optional field has the wrong type or a time does not parse.
    static ReplicationEvent fromJson(const nlohmann::json &json);
    static ReplicationEvent fromJsonText(const QByteArray &text);
};

} // namespace halvane
