#include "rclone/operations/rclone_progress_poll.h"

#include "core/util/json_numbers.h"

#include "core/network/redaction.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_log.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_progress_target.h"
#include "rclone/operations/rclone_transfer_stats.h"

#include <QDir>
#include <QPointer>

namespace halvane {

RcloneStatsSnapshot fetchRcloneTransferStats(RcloneBridge &bridge)
{
    RcloneStatsSnapshot snapshot;
    snapshot.transferred = rcloneCoreTransferred(bridge).reply.value(QStringLiteral("transferred"));
    snapshot.stats = rcloneCoreStats(bridge, std::nullopt).reply;
    return snapshot;
}

bool applyRcloneTransferStats(
    const RcloneStatsSnapshot &snapshot, RcloneProgressTarget &target, const QDateTime &now)
{
    QList<RcloneTransferringStat> running;
    std::optional<double> speed;
    std::optional<qint64> timeLeft;
    try {
        const auto listOf = [](const QJsonValue &value, const char *name) {
            if (value.isUndefined() || value.isNull())
                return QJsonArray();
            if (!value.isArray())
                throw RcloneError(
                    QStringLiteral("rclone statistics: \"%1\" is not a list").arg(QLatin1String(name)));
            return value.toArray();
        };
        const auto objectOf = [](const QJsonValue &value) {
            if (!value.isObject())
                throw RcloneError(QStringLiteral("rclone statistics: an element is not an object"));
            return value.toObject();
        };
        // The finished transfers are not used; they only have to be well formed.
        for (const QJsonValue &value : listOf(snapshot.transferred, "transferred"))
            RcloneTransferredStat::fromJson(objectOf(value));
        for (const QJsonValue &value :
            listOf(snapshot.stats.value(QStringLiteral("transferring")), "transferring"))
            running.append(RcloneTransferringStat::fromJson(objectOf(value)));
        const QJsonValue speedValue = snapshot.stats.value(QStringLiteral("speed"));
        if (speedValue.isDouble())
            speed = speedValue.toDouble();
        const QJsonValue etaValue = snapshot.stats.value(QStringLiteral("eta"));
        if (etaValue.isDouble()) {
            const auto eta = integerFromJson(etaValue);
            if (!eta)
                throw RcloneError(QStringLiteral("rclone statistics: \"eta\" is not an integer"));
            timeLeft = *eta;
        }
    } catch (const RcloneError &error) {
        qCDebug(lcRclone).noquote() << "rclone statistics unreadable:" << error.message();
        return false;
    }

    if (running.isEmpty()) {
        target.setRcloneSpeed(std::nullopt);
        target.setRcloneTimeLeft(std::nullopt);
        return false;
    }
    target.setRcloneSpeed(speed);
    target.setRcloneTimeLeft(timeLeft);
    const QList<RclonePendingTransfer> pending = target.pendingRcloneTransfers();
    for (const RcloneTransferringStat &transfer : running) {
        for (const RclonePendingTransfer &item : pending) {
            if (item.displayName != transfer.name)
                continue;
            if (!item.sourceFs.isEmpty() && !transfer.srcFs.isEmpty()
                && QDir::cleanPath(item.sourceFs) != QDir::cleanPath(transfer.srcFs))
                continue;
            target.applyRcloneProgress(item.itemId, transfer.bytes);
            target.noteRcloneBatchActivity(item.batchId, now);
            break;
        }
    }
    return true;
}

QFuture<bool> pollRcloneTransferStats(RcloneProgressTarget *target, QObject *context)
{
    return runInRcloneWorker([] {
        return fetchRcloneTransferStats(getRcloneBridge());
    }).then(context, [target](const RcloneStatsSnapshot &snapshot) {
        return applyRcloneTransferStats(snapshot, *target);
    });
}

RcloneProgressTimer::RcloneProgressTimer(RcloneProgressTarget *target, QObject *parent)
    : QObject(parent)
    , m_target(target)
{
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &RcloneProgressTimer::tick);
}

void RcloneProgressTimer::start()
{
    qCDebug(lcRclone) << "setUpRcloneProgressUpdateTimer";
    m_timer.start();
}

void RcloneProgressTimer::stop()
{
    m_timer.stop();
}

void RcloneProgressTimer::tick()
{
    if (m_inFlight)
        return;
    m_inFlight = true;
    QPointer<RcloneProgressTimer> self(this);
    pollRcloneTransferStats(m_target, this)
        .then(this,
            [this](bool busy) {
                m_inFlight = false;
                Q_EMIT polled(busy);
            })
        .onFailed(this, [self](const std::exception &error) {
            if (!self)
                return;
            self->m_inFlight = false;
            const QString text = redactSecrets(QString::fromUtf8(error.what()));
            qCDebug(lcRclone).noquote() << "rclone statistics poll failed:" << text;
            Q_EMIT self->pollFailed(text);
        });
}

} // namespace halvane
