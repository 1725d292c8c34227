#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// A transfer-queue item that rclone may be moving.
struct RclonePendingTransfer
{
    QString itemId;
    QString displayName; // matched against the name rclone reports
    QString batchId;
    // When set, rclone's source of the transfer ("srcFs") must match too: same-named files from
    // different folders are told apart by it.
    QString sourceFs;
};

// What the statistics poll needs of the transfer queue; the transfer manager implements it.
// Called on the thread that owns the queue.
class RcloneProgressTarget
{
public:
    virtual ~RcloneProgressTarget() = default;
    // The items queued, waiting or in progress, in queue order.
    virtual QList<RclonePendingTransfer> pendingRcloneTransfers() const = 0;
    // Marks an active item as in progress with its done bytes; ignored for an item not active.
    virtual void applyRcloneProgress(const QString &itemId, qint64 doneBytes) = 0;
    // Records activity of a batch: its start time when it has none, and its latest activity.
    virtual void noteRcloneBatchActivity(const QString &batchId, const QDateTime &now) = 0;
    // The current speed (bytes per second) and time left (seconds); absent when unknown.
    virtual void setRcloneSpeed(std::optional<double> bytesPerSecond) = 0;
    virtual void setRcloneTimeLeft(std::optional<qint64> seconds) = 0;
};

} // namespace halvane
