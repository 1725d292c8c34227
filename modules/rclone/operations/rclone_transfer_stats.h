#pragma once

#include "rclone/daemon/rclone_rpc_result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

// One running transfer of "core/stats". Absent members take the defaults; a member of the wrong
// type fails the decoding (RcloneError).
struct RcloneTransferringStat
{
    qint64 bytes = 0;
    QString dstFs;
    qint64 eta = 0; // seconds
    QString group;
    QString name;
    qint64 percentage = 0;
    qint64 size = 0;
    double speed = 0; // bytes per second
    double speedAvg = 0;
    QString srcFs;

    static RcloneTransferringStat fromJson(const QJsonObject &object);
    // The members in the order above.
    QByteArray toJson() const;
};

// One finished transfer of "core/transferred".
struct RcloneTransferredStat
{
    QString error;
    QString name;
    qint64 size = 0;
    qint64 bytes = 0;
    bool checked = false;
    QString what;
    std::optional<QDateTime> startedAt; // "started_at"
    std::optional<QDateTime> completedAt; // "completed_at"
    QString group;
    QString srcFs;
    QString dstFs;

    static RcloneTransferredStat fromJson(const QJsonObject &object);
    // The members in the order above; an absent time as null.
    QByteArray toJson() const;
};

// "core/stats", for one group or for all.
RcloneRpcResult rcloneCoreStats(RcloneBridge &bridge, const std::optional<QString> &group);
// "core/transferred".
RcloneRpcResult rcloneCoreTransferred(RcloneBridge &bridge);

} // namespace halvane
