/*
 * Condenses three daemon replies into one value that answers what this rclone offers and how it
 * types its options.
 */
#include "rclone/daemon/rclone_daemon_info.h"

#include <QJsonArray>

namespace halvane {

// Missing or mistyped fields become empty values instead of errors.
RcloneDaemonInfo RcloneDaemonInfo::fromReplies(
    const QJsonObject &version, const QJsonObject &methodList, const QJsonObject &options)
{
    RcloneDaemonInfo info;
    info.version = version.value(QStringLiteral("version")).toString();
    for (const QJsonValue &part : version.value(QStringLiteral("decomposed")).toArray())
        info.decomposed.append(part.toInt());
    for (const QJsonValue &command : methodList.value(QStringLiteral("commands")).toArray()) {
        const QString path = command.toObject().value(QStringLiteral("Path")).toString();
        if (!path.isEmpty())
            info.methods.insert(path);
    }
    info.options = options;
    return info;
}

bool RcloneDaemonInfo::offersMethod(const QString &method) const
{
    // An empty list means that the methods are unknown, so each one is assumed to be offered.
    return methods.isEmpty() || methods.contains(method);
}

bool RcloneDaemonInfo::takesCaCertList() const
{
    // The type in the reply decides, not the version: an array gives true, a string or a missing
    // option false.
    return options.value(QStringLiteral("main")).toObject().value(QStringLiteral("CaCert")).isArray();
}

bool RcloneDaemonInfo::keepsOptionAsNumber(const QString &block, const QString &name) const
{
    return options.value(block).toObject().value(name).isDouble();
}

} // namespace halvane
