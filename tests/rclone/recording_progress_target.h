/*
 * Stands in for a transfer queue in the progress tests. A test fills the pending list, the poll
 * reads it and reports back through the overrides, and the test then compares the public fields.
 * The maps keep the latest value per id, so repeated polls overwrite earlier counts instead of
 * adding up.
 */
#pragma once

#include "rclone/operations/rclone_progress_target.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace halvane::test {

// A transfer queue that offers the pending transfers it is given and records what it is told.
struct RecordingProgressTarget : RcloneProgressTarget
{
    QList<RclonePendingTransfer> pending;
    QMap<QString, qint64> progress;
    QMap<QString, QDateTime> batchActivity;
    std::optional<double> speed;
    std::optional<qint64> timeLeft;

    QList<RclonePendingTransfer> pendingRcloneTransfers() const override { return pending; }
    void applyRcloneProgress(const QString &itemId, qint64 doneBytes) override
    {
        progress[itemId] = doneBytes;
    }
    void noteRcloneBatchActivity(const QString &batchId, const QDateTime &now) override
    {
        batchActivity[batchId] = now;
    }
    void setRcloneSpeed(std::optional<double> value) override { speed = value; }
    void setRcloneTimeLeft(std::optional<qint64> value) override { timeLeft = value; }
};

} // namespace halvane::test
