#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

namespace halvane {

// What one running rclone daemon offers, read once when it starts: its version, its methods and
// the shape of its options (which differ between rclone versions).
struct RcloneDaemonInfo
{
    QString version; // "v1.60.1"
    QList<int> decomposed; // {1, 60, 1}
    QSet<QString> methods; // empty when the daemon could not list them
    // The reply of "options/get": option blocks ("main", "filter", ...) with their current values,
    // whose JSON types tell how the daemon wants values of those names.
    QJsonObject options;

    static RcloneDaemonInfo fromReplies(
        const QJsonObject &version, const QJsonObject &methodList, const QJsonObject &options);

    bool offersMethod(const QString &method) const;
    // Older daemons take "CaCert" as one path, newer ones as a list of paths.
    bool takesCaCertList() const;
    // True when the daemon keeps the option as a number (durations as integer nanoseconds).
    bool keepsOptionAsNumber(const QString &block, const QString &name) const;
};

} // namespace halvane
