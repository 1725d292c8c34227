#pragma once

#include <QDateTime>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

namespace halvane {

class RcloneBridge;
class RcloneProgressTarget;

// The two statistics replies of one poll.
struct RcloneStatsSnapshot
{
    QJsonValue transferred; // "transferred" of "core/transferred"
    QJsonObject stats; // the whole "core/stats" reply
};

// Blocking: asks "core/transferred" and "core/stats". Failing calls throw.
RcloneStatsSnapshot fetchRcloneTransferStats(RcloneBridge &bridge);

// On the queue's thread: decodes the snapshot and hands the running transfers' progress to the
// first pending item of the same name. Gives whether rclone reported a running transfer; a
// malformed snapshot is logged and gives false without touching the queue.
bool applyRcloneTransferStats(const RcloneStatsSnapshot &snapshot, RcloneProgressTarget &target,
    const QDateTime &now = QDateTime::currentDateTimeUtc());

// One poll: the calls on an rclone worker, the result applied on `context`'s thread.
QFuture<bool> pollRcloneTransferStats(RcloneProgressTarget *target, QObject *context);

// The periodic 500 ms poll while rclone transfers run. Starting it again restarts it; a tick
// is skipped while the previous one is still waiting, so older statistics never overwrite newer.
class RcloneProgressTimer : public QObject
{
    Q_OBJECT

public:
    explicit RcloneProgressTimer(RcloneProgressTarget *target, QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

Q_SIGNALS:
    // After every poll: whether rclone reported a running transfer.
    void polled(bool busy);
    // A statistics call failed (for example the daemon could not start); the next tick tries again.
    void pollFailed(const QString &error);

private:
    void tick();

    RcloneProgressTarget *m_target;
    QTimer m_timer;
    bool m_inFlight = false;
};

} // namespace halvane
