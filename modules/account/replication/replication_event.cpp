/*
 * Turns listing-change events into JSON text for the broker and received text back into events.
 * Writing drops optional fields that are unset, and reading takes an absent or null optional field
 * as unset. A received text is parsed first and then checked field by field, so a caller gets
 * either an event that passed each check or a ReplicationEventError.
 */
#include "account/replication/replication_event.h"

#include "profiles/iso_date_time.h"

namespace halvane {

namespace {

std::string isoText(const QDateTime &time)
{
    return IsoDateTime::fromDateTime(time.toUTC()).toIsoString().toStdString();
}

QString requiredText(const nlohmann::json &json, const char *key)
{
    const auto it = json.find(key);
    // The type is tested before the value is read, since get on a non-string would throw the JSON
    // library's own exception. An empty text is refused like a missing key.
    if (it == json.end() || !it->is_string() || it->get<std::string>().empty())
        throw ReplicationEventError(QStringLiteral("\"%1\" is not a text").arg(QString::fromLatin1(key)));
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QDateTime> optionalTime(const nlohmann::json &json, const char *key, bool required)
{
    const auto it = json.find(key);
    // Null counts as absent. With required set both cases throw, which is what lets fromJson
    // dereference the result for "creationTime" without a test.
    if (it == json.end() || it->is_null()) {
        if (required)
            throw ReplicationEventError(QStringLiteral("\"%1\" is missing").arg(QString::fromLatin1(key)));
        return std::nullopt;
    }
    if (!it->is_string())
        throw ReplicationEventError(QStringLiteral("\"%1\" is not a time").arg(QString::fromLatin1(key)));
    const std::optional<IsoDateTime> parsed
        = IsoDateTime::parse(QString::fromStdString(it->get<std::string>()));
    if (!parsed)
        throw ReplicationEventError(
            QStringLiteral("\"%1\" is not an ISO 8601 time").arg(QString::fromLatin1(key)));
    return parsed->toDateTime();
}

} // namespace

nlohmann::ordered_json ReplicationEvent::toJson() const
{
    // The ordered variant keeps insertion order, so the order of the assignments below is the key
    // order of the text.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["credentialsId"] = credentialsId.toStdString();
    json["installationId"] = installationId.toStdString();
    if (etag)
        json["etag"] = etag->toStdString();
    if (file_size)
        json["file_size"] = *file_size;
    // A time can be set and still be an invalid QDateTime; it is then left out as if unset.
    if (created_at && created_at->isValid())
        json["created_at"] = isoText(*created_at);
    if (updated_at && updated_at->isValid())
        json["updated_at"] = isoText(*updated_at);
    // Whatever is not "folder", an unset type included, goes out as "file": an entry of type
    // "image/png" is sent as "file".
    json["type"] = isFolder() ? "folder" : "file";
    if (isRemove)
        json["isRemove"] = *isRemove;
    json["creationTime"] = isoText(creationTime);
    return json;
}

QByteArray ReplicationEvent::toJsonText() const
{
    return QByteArray::fromStdString(toJson().dump());
}

ReplicationEvent ReplicationEvent::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw ReplicationEventError(QStringLiteral("the message is not a JSON object"));
    ReplicationEvent event;
    event.id = requiredText(json, "id");
    event.credentialsId = requiredText(json, "credentialsId");
    event.installationId = requiredText(json, "installationId");
    if (const auto it = json.find("etag"); it != json.end() && !it->is_null()) {
        if (!it->is_string())
            throw ReplicationEventError(QStringLiteral("\"etag\" is not a text"));
        event.etag = QString::fromStdString(it->get<std::string>());
    }
    if (const auto it = json.find("file_size"); it != json.end() && !it->is_null()) {
        // Only a JSON integer passes: 12 is accepted, while 12.0 is a float to the parser and is
        // refused.
        if (!it->is_number_integer())
            throw ReplicationEventError(QStringLiteral("\"file_size\" is not an integer"));
        event.file_size = it->get<qint64>();
    }
    if (const auto it = json.find("type"); it != json.end() && !it->is_null()) {
        if (!it->is_string())
            throw ReplicationEventError(QStringLiteral("\"type\" is not a text"));
        event.type = QString::fromStdString(it->get<std::string>());
    }
    if (const auto it = json.find("isRemove"); it != json.end() && !it->is_null()) {
        if (!it->is_boolean())
            throw ReplicationEventError(QStringLiteral("\"isRemove\" is not a boolean"));
        event.isRemove = it->get<bool>();
    }
    event.created_at = optionalTime(json, "created_at", false);
    event.updated_at = optionalTime(json, "updated_at", false);
    event.creationTime = *optionalTime(json, "creationTime", true);
    return event;
}

ReplicationEvent ReplicationEvent::fromJsonText(const QByteArray &text)
{
    nlohmann::json json;
    try {
        // Parser errors are replaced so that callers handle one exception type, and because the
        // parser's own message can quote parts of the body.
        json = nlohmann::json::parse(text.toStdString());
    } catch (const nlohmann::json::exception &) {
        throw ReplicationEventError(QStringLiteral("the message is not JSON"));
    }
    return fromJson(json);
}

} // namespace halvane
