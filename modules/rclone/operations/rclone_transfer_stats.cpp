#include "rclone/operations/rclone_transfer_stats.h"

#include "core/util/json_numbers.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <utility>
#include <vector>

namespace halvane {

namespace {

[[noreturn]] void wrongType(const QString &name, const char *expected)
{
    throw RcloneError(
        QStringLiteral("rclone statistics: \"%1\" is not %2").arg(name, QLatin1String(expected)));
}

// The member when present and not null; one of another kind throws.
std::optional<QJsonValue> presentMember(
    const QJsonObject &object, const QString &name, bool (QJsonValue::*isKind)() const, const char *expected)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!(value.*isKind)())
        wrongType(name, expected);
    return value;
}

qint64 readInteger(const QJsonObject &object, const QString &name)
{
    const std::optional<QJsonValue> value = presentMember(object, name, &QJsonValue::isDouble, "an integer");
    if (!value)
        return 0;
    const auto number = integerFromJson(*value);
    if (!number)
        wrongType(name, "an integer");
    return *number;
}

double readNumber(const QJsonObject &object, const QString &name)
{
    const std::optional<QJsonValue> value = presentMember(object, name, &QJsonValue::isDouble, "a number");
    return value ? value->toDouble() : 0;
}

QString readText(const QJsonObject &object, const QString &name)
{
    const std::optional<QJsonValue> value = presentMember(object, name, &QJsonValue::isString, "a text");
    return value ? value->toString() : QString();
}

bool readBool(const QJsonObject &object, const QString &name)
{
    const std::optional<QJsonValue> value = presentMember(object, name, &QJsonValue::isBool, "a truth value");
    return value && value->toBool();
}

std::optional<QDateTime> readTime(const QJsonObject &object, const QString &name)
{
    const std::optional<QJsonValue> value = presentMember(object, name, &QJsonValue::isString, "a time text");
    if (!value)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value->toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        wrongType(name, "an ISO 8601 time");
    return time;
}

// JSON text with members in a fixed order (QJsonObject would sort them).
QByteArray orderedObject(const std::vector<std::pair<const char *, QJsonValue>> &members)
{
    QByteArray out = "{";
    for (const auto &[name, value] : members) {
        if (out.size() > 1)
            out += ',';
        const QByteArray encoded
            = QJsonDocument(QJsonArray { QString::fromLatin1(name), value }).toJson(QJsonDocument::Compact);
        // "[\"name\",value]" -> "\"name\":value"
        const qsizetype comma = encoded.indexOf("\",") + 1;
        out += encoded.mid(1, comma - 1) + ':' + encoded.mid(comma + 1, encoded.size() - comma - 2);
    }
    out += '}';
    return out;
}

QJsonValue timeValue(const std::optional<QDateTime> &time)
{
    return time ? QJsonValue(time->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

} // namespace

RcloneTransferringStat RcloneTransferringStat::fromJson(const QJsonObject &object)
{
    RcloneTransferringStat stat;
    stat.bytes = readInteger(object, QStringLiteral("bytes"));
    stat.dstFs = readText(object, QStringLiteral("dstFs"));
    stat.eta = readInteger(object, QStringLiteral("eta"));
    stat.group = readText(object, QStringLiteral("group"));
    stat.name = readText(object, QStringLiteral("name"));
    stat.percentage = readInteger(object, QStringLiteral("percentage"));
    stat.size = readInteger(object, QStringLiteral("size"));
    stat.speed = readNumber(object, QStringLiteral("speed"));
    stat.speedAvg = readNumber(object, QStringLiteral("speedAvg"));
    stat.srcFs = readText(object, QStringLiteral("srcFs"));
    return stat;
}

QByteArray RcloneTransferringStat::toJson() const
{
    return orderedObject({ { "bytes", bytes }, { "dstFs", dstFs }, { "eta", eta }, { "group", group },
        { "name", name }, { "percentage", percentage }, { "size", size }, { "speed", speed },
        { "speedAvg", speedAvg }, { "srcFs", srcFs } });
}

RcloneTransferredStat RcloneTransferredStat::fromJson(const QJsonObject &object)
{
    RcloneTransferredStat stat;
    stat.error = readText(object, QStringLiteral("error"));
    stat.name = readText(object, QStringLiteral("name"));
    stat.size = readInteger(object, QStringLiteral("size"));
    stat.bytes = readInteger(object, QStringLiteral("bytes"));
    stat.checked = readBool(object, QStringLiteral("checked"));
    stat.what = readText(object, QStringLiteral("what"));
    stat.startedAt = readTime(object, QStringLiteral("started_at"));
    stat.completedAt = readTime(object, QStringLiteral("completed_at"));
    stat.group = readText(object, QStringLiteral("group"));
    stat.srcFs = readText(object, QStringLiteral("srcFs"));
    stat.dstFs = readText(object, QStringLiteral("dstFs"));
    return stat;
}

QByteArray RcloneTransferredStat::toJson() const
{
    return orderedObject({ { "error", error }, { "name", name }, { "size", size }, { "bytes", bytes },
        { "checked", checked }, { "what", what }, { "started_at", timeValue(startedAt) },
        { "completed_at", timeValue(completedAt) }, { "group", group }, { "srcFs", srcFs },
        { "dstFs", dstFs } });
}

RcloneRpcResult rcloneCoreStats(RcloneBridge &bridge, const std::optional<QString> &group)
{
    QJsonObject args;
    if (group)
        args.insert(QStringLiteral("group"), *group);
    return callRcloneRpc(bridge, QStringLiteral("core/stats"), args);
}

RcloneRpcResult rcloneCoreTransferred(RcloneBridge &bridge)
{
    return callRcloneRpc(bridge, QStringLiteral("core/transferred"));
}

} // namespace halvane
