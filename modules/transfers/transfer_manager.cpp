/*
 * Holds the transfers from queueing to their end and turns their changes into signals,
 * notifications, status texts and tray state. A queued upload moves from m_queue to m_active
 * through takeNextQueuedUpload, and copies reported by workers then replace the stored item
 * through applyTransferUpdate. m_activeOrder lists the keys of m_active in insertion order, which
 * the hash doesn't keep, so the two have to change together. Batch times feed the combined speed,
 * and the rclone poll writes its byte counts into the same stored items. A claimed upload key
 * stays busy until releaseUploadKey, and a timer is stopped by dropping its handle.
 */
#include "transfers/transfer_manager.h"

#include "browser/entries/entry_types.h"
#include "core/desktop/keep_screen_on.h"
#include "core/desktop/notification_service.h"
#include "core/desktop/tray_progress.h"
#include "core/logging/logger.h"
#include "core/network/redaction.h"
#include "crypto/name_cipher.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_options.h"
#include "profiles/profile_state.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_operations.h"
#include "rclone/operations/rclone_progress_poll.h"
#include "rclone/operations/rclone_transfer_stats.h"
#include "transfers/transfer_notification.h"
#include "transfers/upload_worker_channel.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>

namespace halvane {

namespace {

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

// An item without a profile of its own counts as not rclone; the current profile isn't consulted.
bool isRcloneItem(const TransferItem &item)
{
    return item.profile && isRcloneProfile(*item.profile);
}

// "3 minutes" for a moment that many seconds from now.
QString relativeTimePhrase(qint64 seconds)
{
    // The singular form only comes up for days. Minutes and hours start at 2 here: 90 seconds give
    // (90 + 30) / 60 = 2, and 5400 seconds give (5400 + 1800) / 3600 = 2.
    const auto phrase = [](qint64 n, const char *unit) {
        return QStringLiteral("%1 %2%3")
            .arg(n)
            .arg(QLatin1String(unit))
            .arg(n == 1 ? QString() : QStringLiteral("s"));
    };
    if (seconds < 45)
        return QStringLiteral("a moment");
    if (seconds < 90)
        return QStringLiteral("a minute");
    // Adding half a unit before the integer division rounds to the nearest unit: 149 seconds give
    // 179 / 60 = 2 minutes, 150 seconds give 180 / 60 = 3.
    if (seconds < 45 * 60)
        return phrase((seconds + 30) / 60, "minute");
    if (seconds < 90 * 60)
        return QStringLiteral("an hour");
    if (seconds < 22 * 3600)
        return phrase((seconds + 1800) / 3600, "hour");
    // From 22 hours on the text counts days, so 79200 seconds already read "1 day" and 129600
    // seconds (36 hours) are the first to read "2 days".
    return phrase((seconds + 43200) / 86400, "day");
}

} // namespace

TransferManager::TransferManager(
    ProfileState &profiles, Clock &clock, bool backgroundInstance, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_clock(clock)
    , m_backgroundInstance(backgroundInstance)
    , m_changeThrottler(kChangeThrottle, clock)
    , m_notificationThrottler(kNotificationThrottle, clock)
{
    // The callbacks capture this without a guard, which holds because m_tray is owned by this
    // object and dies with it.
    TrayProgress::Sources sources;
    sources.pollRcloneTransfers = [this] { return rclonePoll(); };
    sources.publishTransferProgress = [this] { return publishTransferProgressText(); };
    // Calling an empty std::function throws, so an unset callback has to be turned into 0 here.
    sources.runningSyncTasks = [this] { return m_runningSyncTasks ? m_runningSyncTasks() : 0; };
    sources.keepScreenOn = [this](bool) { keepScreenOnDuringTransfers(); };
    // The stored texts are cleared along with the signals. Otherwise the next text, if equal to
    // the old one, would count as unchanged and wouldn't be emitted again.
    sources.clearProgressTexts = [this] {
        m_progressText.clear();
        m_speedText.clear();
        Q_EMIT transferProgressTextChanged(m_progressText);
        Q_EMIT transferSpeedTextChanged(m_speedText);
    };
    sources.hideProgressBar = [this] { Q_EMIT snackBarHideRequested(); };
    sources.stopRclonePoll = [this] { stopStatusTick(); };
    m_tray = std::make_unique<TrayProgress>(std::move(sources), clock);
    // The progress text follows every change.
    connect(this, &TransferManager::changed, this, [this] { publishTransferProgressText(); });
}

// Defined here rather than in the header, because TrayProgress is only forward declared there and
// unique_ptr needs the complete type to delete it.
TransferManager::~TransferManager() = default;

std::optional<StorageProfile> TransferManager::currentProfile() const
{
    return m_profiles.current();
}

// Appends without looking for duplicates and without emitting changed; the caller notifies once
// its own changes are complete.
void TransferManager::enqueue(TransferItem item)
{
    // A queued item gets a token at this point so that cancelTransfer has something to signal
    // before a worker exists.
    if (!item.cancellation)
        item.cancellation = CancelToken();
    m_queue.append(std::move(item));
}

QList<TransferItem> TransferManager::activeTransfers() const
{
    QList<TransferItem> items;
    items.reserve(m_activeOrder.size());
    // value() would yield a default item for an id that m_active lacks, so this relies on both
    // containers holding the same ids.
    for (const QString &id : m_activeOrder)
        items.append(m_active.value(id));
    return items;
}

int TransferManager::unfinishedUploadCount() const
{
    int count = 0;
    for (const TransferItem &item : m_active) {
        if (item.direction == TransferDirection::upload && !item.isFinished())
            ++count;
    }
    return count;
}

// The visitor receives references into m_active and must not store or remove transfers while it
// runs.
void TransferManager::forEachActiveTransfer(
    const std::function<void(const QString &id, const TransferItem &item)> &visit) const
{
    for (const QString &id : m_activeOrder)
        if (const auto it = m_active.constFind(id); it != m_active.constEnd())
            visit(id, *it);
}

std::optional<TransferItem> TransferManager::activeTransfer(const QString &id) const
{
    const auto it = m_active.constFind(id);
    return it == m_active.constEnd() ? std::nullopt : std::optional<TransferItem>(*it);
}

// Replacing a known id keeps its place in the order, and a new id goes to the end. Emits nothing,
// so callers decide when to notify.
void TransferManager::putTransfer(const TransferItem &item)
{
    const QString id = transferItemId(item);
    if (!m_active.contains(id))
        m_activeOrder.append(id);
    m_active.insert(id, item);
}

// The result is grouped by the order of the given statuses, then by list order within each. Asking
// for queued adds the whole of m_queue, whatever the status field of its items says.
QList<TransferItem> TransferManager::transfersWithStatuses(const QList<TransferQueueStatus> &statuses) const
{
    QList<TransferItem> result;
    for (TransferQueueStatus status : statuses) {
        if (status == TransferQueueStatus::queued)
            result += m_queue;
        for (const QString &id : m_activeOrder) {
            // On a const QHash operator[] returns a value and never inserts; the reference just
            // extends the life of that temporary.
            const TransferItem &item = m_active[id];
            if (item.status == status)
                result.append(item);
        }
    }
    return result;
}

// Active items come before queued ones, so the first element is a started item whenever the
// batches have one.
QList<TransferItem> TransferManager::transfersOfBatches(const QStringList &batchIds) const
{
    QList<TransferItem> result;
    for (const QString &id : m_activeOrder) {
        const TransferItem &item = m_active[id];
        if (batchIds.contains(item.batchId))
            result.append(item);
    }
    for (const TransferItem &item : m_queue) {
        if (batchIds.contains(item.batchId))
            result.append(item);
    }
    return result;
}

// Identity and remote key are joined by a null character so that different pairs can't run
// together, as "a" + "bc" and "ab" + "c" would. An item without a profile is keyed by the current
// one, so its claim and its release have to see the same current profile.
QString TransferManager::uploadKeyOf(const TransferItem &item) const
{
    const std::optional<StorageProfile> profile = item.profile ? item.profile : currentProfile();
    return (profile ? transferProfileIdentity(*profile) : QString()) + QChar(0) + item.remoteKey;
}

bool TransferManager::claimUploadKey(const TransferItem &item)
{
    const QString key = uploadKeyOf(item);
    if (m_busyUploadKeys.contains(key))
        return false;
    m_busyUploadKeys.insert(key);
    return true;
}

void TransferManager::releaseUploadKey(const TransferItem &item)
{
    m_busyUploadKeys.remove(uploadKeyOf(item));
}

// An upload whose key is busy is passed over, not waited for. With two queued uploads to key A and
// one to key B, the first call takes the first A, the second call takes B, and the second A stays
// queued until the key is released.
std::optional<TransferItem> TransferManager::takeNextQueuedUpload()
{
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        TransferItem &candidate = m_queue[i];
        if (candidate.direction != TransferDirection::upload)
            continue;
        // This check claims the key when it succeeds, so it has to stay the last condition: a
        // later refusal would leave the key busy with no upload behind it.
        if (!claimUploadKey(candidate))
            continue;
        // takeAt invalidates candidate and shifts the indexes, which is harmless only because the
        // loop ends here.
        TransferItem item = m_queue.takeAt(i);
        item.status = TransferQueueStatus::waiting;
        putTransfer(item);
        return item;
    }
    return std::nullopt;
}

bool TransferManager::hasQueuedUploads() const
{
    for (const TransferItem &item : m_queue) {
        if (item.direction == TransferDirection::upload)
            return true;
    }
    return false;
}

void TransferManager::noteBatchActivity(const QString &batchId)
{
    const qint64 now = m_clock.nowMs();
    // A known batch is updated in place, which keeps the list in first-activity order.
    for (auto &entry : m_batchLastActivityAt) {
        if (entry.first == batchId) {
            entry.second = now;
            return;
        }
    }
    m_batchLastActivityAt.append({ batchId, now });
}

// Only the activity entry goes. The first-progress time stays, so a batch that becomes active
// again is still measured from its original start.
void TransferManager::forgetBatch(const QString &batchId)
{
    m_batchLastActivityAt.removeIf(
        [&](const QPair<QString, qint64> &entry) { return entry.first == batchId; });
}

// Reading also prunes: a batch idle for longer than kActiveBatchMs is dropped from the list while
// the ids are collected. One idle for exactly 15000 ms still counts, one idle for 15001 ms is
// gone.
QStringList TransferManager::activeBatchIds()
{
    const qint64 now = m_clock.nowMs();
    QStringList ids;
    m_batchLastActivityAt.removeIf([&](const QPair<QString, qint64> &entry) {
        if (now - entry.second <= kActiveBatchMs) {
            ids.append(entry.first);
            return false;
        }
        return true;
    });
    return ids;
}

std::optional<qint64> TransferManager::batchFirstProgressMs(const QString &batchId) const
{
    const auto it = m_batchFirstProgressAt.constFind(batchId);
    return it == m_batchFirstProgressAt.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

// Sums the items of the recently active batches, queued ones included, so the total also covers
// files that haven't started. Returns nothing when no batch is active or none of them has items
// left.
std::optional<TransferStats> TransferManager::aggregateTransferStats()
{
    const QStringList batches = activeBatchIds();
    if (batches.isEmpty())
        return std::nullopt;
    // Runs on every change: walks the items in place rather than copying them.
    const QSet<QString> wanted(batches.cbegin(), batches.cend());
    TransferStats stats;
    bool any = false;
    const auto add = [&](const TransferItem &item) {
        if (!wanted.contains(item.batchId))
            return;
        any = true;
        addTransferBytes(stats, item);
    };
    // as_const keeps the range loop from detaching, that is deep copying, a shared hash.
    for (const TransferItem &item : std::as_const(m_active))
        add(item);
    for (const TransferItem &item : m_queue)
        add(item);
    if (!any)
        return std::nullopt;
    // The speed runs from the earliest first progress of the batches. With starts at 1000 and 4000
    // ms, the bytes of both are divided by the time since 1000. Without a start, bytesPerSecond
    // keeps its initial value.
    std::optional<qint64> start;
    for (const QString &batch : batches) {
        if (const std::optional<qint64> first = batchFirstProgressMs(batch))
            start = start ? std::min(*start, *first) : *first;
    }
    if (start)
        stats.bytesPerSecond = bytesPerSecondSince(stats.doneBytes, *start, m_clock.nowMs());
    return stats;
}

void TransferManager::notifyTransfersChanged()
{
    Q_EMIT changed();
}

// Entry point for the state a worker sends back. Completed and failed items notify at once, while
// other states go through the change throttler, since progress can arrive far more often than the
// screen needs it.
void TransferManager::applyTransferUpdate(const TransferItem &incoming, bool runSync, bool notify)
{
    TransferItem item = incoming;
    const QString id = transferItemId(item);
    // A removed row stays gone when its worker reports the end of the cancelled run.
    if (m_removedRuns.contains(id + QLatin1Char('\n') + item.batchId))
        return;
    // The stored channel replaces whatever the report carries, because cancelTransfer sends its
    // message through the stored item.
    if (const auto it = m_active.constFind(id); it != m_active.constEnd() && it->workerChannel)
        item.workerChannel = it->workerChannel;
    // Bytes sent never pass the total, so progress stays within 100 %.
    if (item.doneBytes && item.totalBytes && *item.doneBytes > *item.totalBytes)
        item.doneBytes = item.totalBytes;

    switch (item.status) {
    case TransferQueueStatus::completed:
        publishUploadedEntry(item, runSync);
        // Stored before the notification is scheduled, because showTransferNotification reads the
        // item and its batch back from the list.
        putTransfer(item);
        if (notify)
            scheduleTransferNotification(item);
        if (m_shareKeyRewrap)
            m_shareKeyRewrap();
        notifyTransfersChanged();
        qDebug().noquote() << "[" + id + "] Complete";
        break;
    case TransferQueueStatus::error:
        putTransfer(item);
        if (notify)
            scheduleTransferNotification(item);
        notifyTransfersChanged();
        qDebug().noquote() << "[" + id + "] Error: " + redactSecrets(item.error.value_or(QString()));
        break;
    default: {
        // Final reports don't refresh this time, so a batch leaves the active ones once
        // kActiveBatchMs has passed since its last unfinished activity.
        noteBatchActivity(item.batchId);
        // Set once per batch and never moved, as it is the start of the speed measurement.
        if (!m_batchFirstProgressAt.contains(item.batchId))
            m_batchFirstProgressAt.insert(item.batchId, m_clock.nowMs());
        putTransfer(item);
        if (notify && item.status == TransferQueueStatus::inProgress)
            scheduleTransferNotification(item);
        m_changeThrottler.run([this] {
            keepScreenOnDuringTransfers();
            Q_EMIT changed();
        });
        break;
    }
    }
}

// Other transfer types have no new remote entry to publish. The sync hook runs before the signal,
// so it has seen the entry by the time listeners react.
void TransferManager::publishUploadedEntry(const TransferItem &item, bool runSync)
{
    if (item.transferType != FileTransferType::upload && item.transferType != FileTransferType::backup)
        return;
    const FileEntryPtr entry = uploadedEntryOf(item);
    if (runSync && m_syncHook)
        m_syncHook(entry);
    Q_EMIT entryPublished(entry);
}

FileEntryPtr TransferManager::uploadedEntryOf(const TransferItem &item) const
{
    return uploadedEntryFor(item, item.profile ? item.profile : currentProfile());
}

void TransferManager::scheduleTransferNotification(const TransferItem &item)
{
    // The item is captured by value, because the throttler may run the call after the caller's
    // reference has ended.
    m_notificationThrottler.run([this, item] { showTransferNotification(item); });
}

void TransferManager::showTransferNotification(const TransferItem &item)
{
    // The id depends on the transfer type alone, so batches of the same type share one
    // notification. A type without an id shows none.
    const std::optional<int> id = transferNotificationId(item.transferType);
    if (!id)
        return;
    // The batch can be empty by now if its items were removed while the throttled call was
    // pending.
    const QList<TransferItem> batch = transfersOfBatches({ item.batchId });
    if (batch.isEmpty()) {
        log().warning(QStringLiteral("No transfer available for notification."));
        return;
    }
    // The batch's stored state, not the copy the throttle captured, decides what is shown.
    TransferItem latest = item;
    if (const std::optional<TransferItem> stored = activeTransfer(transferItemId(item)))
        latest = *stored;
    const std::optional<TransferNotificationText> text
        = transferNotificationText(latest, batch, batchFirstProgressMs(item.batchId), m_clock.nowMs());
    if (!text || !m_notifications)
        return;
    m_notifications->showProgressNotification(text->title, NotificationAction::transfers, *id, text->body);
}

void TransferManager::removeFromQueue(const QString &id)
{
    m_queue.removeIf([&](const TransferItem &queued) { return transferItemId(queued) == id; });
}

// Cancels according to where the item is. A queued item moves to m_active as canceled, a waiting
// one is marked canceled in place, and a running one is only signalled: its stored status changes
// when its worker reports. Bulk callers pass notify as false and emit one signal at the end.
void TransferManager::cancelTransfer(const TransferItem &item, bool notify)
{
    const QString id = transferItemId(item);
    bool wasQueued = false;
    for (const TransferItem &queued : std::as_const(m_queue)) {
        if (transferItemId(queued) == id) {
            wasQueued = true;
            if (queued.cancellation)
                queued.cancellation->cancel();
        }
    }
    if (wasQueued) {
        removeFromQueue(id);
        TransferItem canceled = item;
        canceled.status = TransferQueueStatus::canceled;
        putTransfer(canceled);
    }

    // Looked up again because the queued branch may just have stored the item. The stored copy is
    // preferred over the caller's, which may lack the tokens or the channel added since.
    const std::optional<TransferItem> stored = activeTransfer(id);
    const TransferItem &target = stored ? *stored : item;
    if (!wasQueued && !target.isFinished()) {
        if (target.cancelToken)
            target.cancelToken->cancel();
        if (target.cancellation)
            target.cancellation->cancel();
        if (target.workerChannel)
            target.workerChannel->send(QStringLiteral("cancel"));
        // The job group is worked out here and captured by value, so the worker thread doesn't
        // touch the item.
        if (isRcloneItem(target)) {
            // rclone runs the copy itself: stop the item's own job; its siblings of the batch run on.
            runInRcloneWorker([group = rcloneJobGroup(target)] {
                rcloneStopGroup(getRcloneBridge(), group);
            }).onFailed([](const std::exception &error) {
                log().warning(QStringLiteral("Stopping the rclone transfer failed: ")
                    + QString::fromUtf8(error.what()));
            });
        }
        // A waiting item has no worker yet: it ends here, and its worker skips it.
        if (stored && stored->status == TransferQueueStatus::waiting) {
            TransferItem canceled = *stored;
            canceled.status = TransferQueueStatus::canceled;
            putTransfer(canceled);
        }
    }
    if (notify)
        notifyTransfersChanged();
}

void TransferManager::cancelAllTransfers()
{
    // Iterates over a copy, because cancelTransfer removes entries from m_queue.
    const QList<TransferItem> queued = m_queue;
    for (const TransferItem &item : queued)
        cancelTransfer(item, false);
    // activeTransfers returns copies, so cancelTransfer may store items during this loop.
    for (const TransferItem &item : activeTransfers()) {
        if (!item.isFinished())
            cancelTransfer(item, false);
    }
    notifyTransfersChanged();
}

void TransferManager::removeTransfer(const TransferItem &item)
{
    // Cancelling comes first: it needs the stored item to reach the tokens, and it moves a queued
    // item into m_active, where the lookup below finds it.
    cancelTransfer(item, false);
    const QString id = transferItemId(item);
    // The run is noted under the stored batch id, not the one in the caller's copy, since that is
    // the run whose reports have to be ignored.
    if (const std::optional<TransferItem> stored = activeTransfer(id))
        m_removedRuns.insert(id + QLatin1Char('\n') + stored->batchId);
    m_active.remove(id);
    m_activeOrder.removeAll(id);
    notifyTransfersChanged();
}

void TransferManager::removeAllTransfers()
{
    cancelAllTransfers();
    // The runs have to be noted before the map is cleared, as their ids and batches are read from
    // it.
    for (auto it = m_active.cbegin(); it != m_active.cend(); ++it)
        m_removedRuns.insert(it.key() + QLatin1Char('\n') + it->batchId);
    resetTransferList();
    m_active.clear();
    m_activeOrder.clear();
    notifyTransfersChanged();
}

// Returns nothing on success and the reason for a refusal otherwise. The item keeps its batch, so
// its bytes count towards the same totals as before.
std::optional<QString> TransferManager::requeueUploadForRetry(const TransferItem &item)
{
    if (item.direction != TransferDirection::upload || !item.isFinished())
        return QStringLiteral("Only finished uploads can be retried");
    if (!item.profile)
        return QStringLiteral("The connection of this upload is unknown");
    const QString identity = transferProfileIdentity(*item.profile);
    std::optional<StorageProfile> profile;
    // Looks the profile up again by identity, so the retry uses the settings as they are stored
    // now instead of the copy the item has carried since its first run. If several match, the last
    // one wins.
    for (const StorageProfile &candidate : m_profiles.profiles()) {
        if (transferProfileIdentity(candidate) == identity)
            profile = candidate;
    }
    if (!profile)
        return QStringLiteral("The connection of this upload no longer exists");
    TransferItem retry = item;
    retry.profile = profile;
    retry.status = TransferQueueStatus::queued;
    retry.error.reset();
    // Everything tied to the finished run is dropped. An old token that was already cancelled
    // would end the retry at once, so it gets a fresh one.
    retry.doneBytes.reset();
    retry.etag.reset();
    retry.workerChannel.reset();
    retry.cancelToken.reset();
    retry.cancellation = CancelToken();
    const QString id = transferItemId(retry);
    // Taken off by hand instead of through removeTransfer, which would note the id and batch in
    // m_removedRuns; the retry keeps its batch, so its reports would then be dropped.
    m_active.remove(id);
    m_activeOrder.removeAll(id);
    enqueue(retry);
    // Makes the batch active again right away, so the statistics include it before a worker
    // reports.
    noteBatchActivity(retry.batchId);
    notifyTransfersChanged();
    return std::nullopt;
}

// Returns whether there are active batches to report on, not whether the text changed. When there
// are none, the last text stays until the tray's clearProgressTexts callback empties it.
bool TransferManager::publishTransferProgressText()
{
    const std::optional<TransferStats> stats = aggregateTransferStats();
    if (!stats)
        return false;
    const QString text = transferProgressLine(*stats);
    if (text != m_progressText) {
        m_progressText = text;
        Q_EMIT transferProgressTextChanged(text);
    }
    return true;
}

// Needs both the speed and the remaining time from the poll; if either is missing, the previous
// text stays. A remaining time of 90 seconds makes the text end in "/s; ~ 2 minutes left".
bool TransferManager::publishRcloneSpeedText()
{
    if (m_rcloneSpeed && m_rcloneEta) {
        const QString text = formatByteSize(qint64(*m_rcloneSpeed)) + QStringLiteral("/s; ~ ")
            + relativeTimePhrase(*m_rcloneEta) + QStringLiteral(" left");
        if (text != m_speedText) {
            m_speedText = text;
            Q_EMIT transferSpeedTextChanged(text);
        }
    }
    return false;
}

void TransferManager::showTransfersPanel()
{
    Q_EMIT snackBarHideRequested();
    openTransfersPanel();
    armStatusTick();
}

void TransferManager::openTransfersPanel()
{
    Q_EMIT transfersPanelOpenRequested();
}

// Assigning replaces the previous handle, so at most one tick is pending. statusTick calls this
// from within the timer's own callback, so a ClockTimer has to withstand being replaced while it
// fires.
void TransferManager::armStatusTick()
{
    m_tickTimer = m_clock.startTimer(kStatusTick, [this] { statusTick(); });
}

void TransferManager::statusTick()
{
    // Re-armed before the update, which may stop it after the idle period.
    armStatusTick();
    m_tray->updateTrayProgress();
}

void TransferManager::stopStatusTick()
{
    m_tickTimer.reset();
}

// Reports whether unfinished rclone items exist and starts a statistics request for them. The
// answer arrives later, so each call publishes the speed known so far.
bool TransferManager::rclonePoll()
{
    bool rcloneItems = false;
    for (const TransferItem &item : transfersWithStatuses(
             { TransferQueueStatus::queued, TransferQueueStatus::waiting, TransferQueueStatus::inProgress }))
        rcloneItems = rcloneItems || isRcloneItem(item);
    if (!rcloneItems) {
        m_rcloneBusy = false;
        return false;
    }
    // The tick comes every 500 ms and a request can take longer, so the flag keeps a second one
    // from starting while the first is open.
    if (!m_rclonePollInFlight) {
        m_rclonePollInFlight = true;
        QPointer<TransferManager> self(this);
        pollRcloneTransferStats(this, this)
            .then(this,
                [this](bool busy) {
                    // Cleared before the signals go out, so a listener that triggers another poll
                    // isn't blocked by this finished one.
                    m_rclonePollInFlight = false;
                    m_rcloneBusy = busy;
                    publishRcloneSpeedText();
                    notifyTransfersChanged();
                })
            .onFailed(this, [self](const std::exception &) {
                // A failed request only clears the flag, which lets the next tick try again.
                if (self)
                    self->m_rclonePollInFlight = false;
            });
    }
    publishRcloneSpeedText();
    // Queued rclone items count as running until the copy reports back.
    return true;
}

// Each call pushes the release back by a full kKeepScreenOnRelease: with calls at 0 and 40
// seconds, the screen is released at 100 seconds, not at 60.
void TransferManager::keepScreenOnDuringTransfers()
{
    if (m_backgroundInstance || !m_keepScreenOn)
        return;
    m_keepScreenRelease.reset();
    if (!m_keepScreenOn->isEnabled())
        m_keepScreenOn->enable();
    // The service belongs to someone else and may be gone when the timer fires, hence the guarded
    // pointer.
    QPointer<KeepScreenOn> keep(m_keepScreenOn);
    m_keepScreenRelease = m_clock.startTimer(kKeepScreenOnRelease, [keep] {
        if (keep)
            keep->disable();
    });
}

// Re-arms itself after each check. The 5 second interval is well inside the 60 second release, so
// a transfer that sends no progress for a while still keeps the screen on.
void TransferManager::startKeepAwakeCheck()
{
    m_keepAwakeTimer = m_clock.startTimer(kKeepAwakeCheck, [this] {
        keepAwakeCheck();
        startKeepAwakeCheck();
    });
}

void TransferManager::keepAwakeCheck()
{
    const bool syncRunning = m_runningSyncTasks && m_runningSyncTasks() > 0;
    if (syncRunning
        || !transfersWithStatuses(
            { TransferQueueStatus::queued, TransferQueueStatus::waiting, TransferQueueStatus::inProgress })
                .isEmpty())
        keepScreenOnDuringTransfers();
}

void TransferManager::showUploadsFinishedSnack(const QString &text)
{
    Q_EMIT snackBarHideRequested();
    Q_EMIT uploadsFinishedSnackRequested(text, QStringLiteral("View"));
    Q_EMIT m_tray->iconStateChanged(false);
    publishTransferProgressText();
}

// Lists unfinished rclone items, queued ones included, under the names used to match them. An
// upload from /data/docs/a.txt gives displayName "a.txt" and sourceFs "/data/docs"; a download
// gives its remote key and leaves sourceFs unset.
QList<RclonePendingTransfer> TransferManager::pendingRcloneTransfers() const
{
    QList<RclonePendingTransfer> pending;
    for (const TransferItem &item : transfersWithStatuses({ TransferQueueStatus::queued,
             TransferQueueStatus::waiting, TransferQueueStatus::inProgress })) {
        if (!isRcloneItem(item))
            continue;
        RclonePendingTransfer transfer;
        transfer.itemId = transferItemId(item);
        transfer.batchId = item.batchId;
        if (item.direction == TransferDirection::download) {
            transfer.displayName = item.remoteKey;
        } else {
            const QFileInfo local(item.localPath.value_or(QString()));
            transfer.displayName = local.fileName();
            transfer.sourceFs = local.absolutePath();
        }
        pending.append(transfer);
    }
    return pending;
}

// Changes the stored item in place and emits nothing; rclonePoll notifies once the request is
// done. Unknown ids and finished items are ignored, so late statistics can't reopen a transfer.
void TransferManager::applyRcloneProgress(const QString &itemId, qint64 doneBytes)
{
    const auto it = m_active.find(itemId);
    if (it == m_active.end() || it->isFinished())
        return;
    it->status = TransferQueueStatus::inProgress;
    // With a total of 100, a report of 120 is stored as 100; without a known total the raw count
    // is kept.
    it->doneBytes = it->totalBytes ? std::min(doneBytes, *it->totalBytes) : doneBytes;
}

// The passed time is ignored in favour of m_clock, which keeps these entries comparable with the
// other batch times.
void TransferManager::noteRcloneBatchActivity(const QString &batchId, const QDateTime &)
{
    noteBatchActivity(batchId);
    if (!m_batchFirstProgressAt.contains(batchId))
        m_batchFirstProgressAt.insert(batchId, m_clock.nowMs());
}

// Empties the queue only; started and finished items stay in m_active.
void TransferManager::resetTransferList()
{
    m_queue.clear();
}

// Takes effect once: m_disposed turns later calls into no-ops, so disposed is emitted a single
// time.
void TransferManager::disposeTransferManager()
{
    if (m_disposed)
        return;
    m_disposed = true;
    log().info(QStringLiteral("Transfer queue dispose"));
    log().info(QStringLiteral("Flushed waiting queue"));
    log().info(QStringLiteral("Flushed queue"));
    m_tickTimer.reset();
    m_keepScreenRelease.reset();
    m_keepAwakeTimer.reset();
    Q_EMIT disposed();
}

} // namespace halvane
