#pragma once

#include "browser/file_entry.h"
#include "core/util/clock.h"
#include "core/util/throttler.h"
#include "rclone/operations/rclone_progress_target.h"
#include "transfers/transfer_item.h"
#include "transfers/transfer_stats.h"
#include "transfers/upload_transfer_item.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class KeepScreenOn;
class NotificationService;
class ProfileState;
class TrayProgress;

// The change-notifying owner of every transfer: the queue of items not started yet, the map of
// started and finished items, per-batch times, notifications, status texts and the tray
// progress. Lives on the UI thread; workers only send item copies back (applyTransferUpdate).
class TransferManager : public QObject, public RcloneProgressTarget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kChangeThrottle { 350 };
    static constexpr std::chrono::milliseconds kNotificationThrottle { 500 };
    static constexpr std::chrono::milliseconds kStatusTick { 500 };
    static constexpr std::chrono::milliseconds kKeepScreenOnRelease { 60000 };
    static constexpr std::chrono::milliseconds kKeepAwakeCheck { 5000 };
    static constexpr qint64 kActiveBatchMs = 15000;

    // backgroundInstance: the screenless service's own manager, which never keeps the screen on.
    explicit TransferManager(ProfileState &profiles, Clock &clock = systemClock(),
        bool backgroundInstance = false, QObject *parent = nullptr);
    ~TransferManager() override;

    void setNotificationService(NotificationService *service) { m_notifications = service; }
    void setKeepScreenOn(KeepScreenOn *keepScreenOn) { m_keepScreenOn = keepScreenOn; }
    // Sync tasks that run (for the tray and the keep-awake check); none when unset.
    void setRunningSyncTasks(std::function<int()> runningSyncTasks)
    {
        m_runningSyncTasks = std::move(runningSyncTasks);
    }
    // What a finished upload runs for the sync tasks its entry affects (runSync).
    void setSyncHook(std::function<void(const FileEntryPtr &)> hook) { m_syncHook = std::move(hook); }
    // The thumbnail a queued upload makes from its local file before it is reported done.
    void setThumbnailMaker(UploadThumbnailMaker maker) { m_thumbnailMaker = std::move(maker); }
    const UploadThumbnailMaker &thumbnailMaker() const { return m_thumbnailMaker; }
    // The share links' key re-wrap, scheduled (throttled there) after every completed transfer.
    void setShareKeyRewrapHook(std::function<void()> hook) { m_shareKeyRewrap = std::move(hook); }

    ProfileState &profiles() const { return m_profiles; }
    Clock &clock() const { return m_clock; }
    // The profile of new UI-thread transfers; none when no profile is selected.
    std::optional<StorageProfile> currentProfile() const;

    // Items.
    const QList<TransferItem> &queue() const { return m_queue; }
    void enqueue(TransferItem item);
    QList<TransferItem> activeTransfers() const;
    // The same items with their ids, by reference: for readers that must not copy each of them.
    void forEachActiveTransfer(
        const std::function<void(const QString &id, const TransferItem &item)> &visit) const;
    // Uploads queued, waiting or running (the quit says how many would stop).
    int unfinishedUploadCount() const;
    std::optional<TransferItem> activeTransfer(const QString &id) const;
    void putTransfer(const TransferItem &item);
    QList<TransferItem> transfersWithStatuses(const QList<TransferQueueStatus> &statuses) const;
    QList<TransferItem> transfersOfBatches(const QStringList &batchIds) const;
    // Takes the first queued upload whose key has no running upload, marks it waiting and stores
    // it; the key stays claimed until releaseUploadKey.
    std::optional<TransferItem> takeNextQueuedUpload();
    bool hasQueuedUploads() const;
    // One running upload per key and profile: claims fail while another holds the key.
    bool claimUploadKey(const TransferItem &item);
    void releaseUploadKey(const TransferItem &item);

    // Batches and statistics.
    void noteBatchActivity(const QString &batchId);
    void forgetBatch(const QString &batchId);
    QStringList activeBatchIds();
    std::optional<TransferStats> aggregateTransferStats();
    std::optional<qint64> batchFirstProgressMs(const QString &batchId) const;

    void notifyTransfersChanged();
    void applyTransferUpdate(const TransferItem &item, bool runSync = true, bool notify = true);
    void publishUploadedEntry(const TransferItem &item, bool runSync);
    // The listing entry of a finished upload: plain path and name, parent key, size, times, type.
    FileEntryPtr uploadedEntryOf(const TransferItem &item) const;
    void scheduleTransferNotification(const TransferItem &item);
    void showTransferNotification(const TransferItem &item);

    // Stops the item wherever it is: queued, waiting for a worker or running.
    void cancelTransfer(const TransferItem &item, bool notify = true);
    void cancelAllTransfers();
    // Cancels the item and takes it off the list; later reports of its run are dropped.
    void removeTransfer(const TransferItem &item);
    // Cancels everything, then empties the queue and the list.
    void removeAllTransfers();
    // Puts a finished upload back into the queue for the profile it was made for; refuses with
    // a message (returned) when that profile is gone. Run the queue afterwards.
    std::optional<QString> requeueUploadForRetry(const TransferItem &item);

    // Texts and the tray.
    bool publishTransferProgressText();
    bool publishRcloneSpeedText();
    QString transferProgressText() const { return m_progressText; }
    QString transferSpeedText() const { return m_speedText; }
    std::optional<double> rcloneSpeed() const { return m_rcloneSpeed; }
    std::optional<qint64> rcloneEtaSeconds() const { return m_rcloneEta; }
    TrayProgress &trayProgress() const { return *m_tray; }
    void showTransfersPanel();
    void openTransfersPanel();
    bool isStatusTickRunning() const { return m_tickTimer != nullptr; }
    void stopStatusTick();
    void keepScreenOnDuringTransfers();
    void startKeepAwakeCheck();
    void keepAwakeCheck();
    void showUploadsFinishedSnack(const QString &text);

    void resetTransferList();
    void disposeTransferManager();

    // RcloneProgressTarget: rclone reports transfers by the path it copies from.
    QList<RclonePendingTransfer> pendingRcloneTransfers() const override;
    void applyRcloneProgress(const QString &itemId, qint64 doneBytes) override;
    void noteRcloneBatchActivity(const QString &batchId, const QDateTime &now) override;
    void setRcloneSpeed(std::optional<double> bytesPerSecond) override { m_rcloneSpeed = bytesPerSecond; }
    void setRcloneTimeLeft(std::optional<qint64> seconds) override { m_rcloneEta = seconds; }

Q_SIGNALS:
    void changed();
    // The entry of a finished upload or backup item, for the open listing.
    void entryPublished(const halvane::FileEntryPtr &entry);
    void transferProgressTextChanged(const QString &text);
    void transferSpeedTextChanged(const QString &text);
    // Screens: open the transfers panel; show or hide the end-of-batch snack bar ("View").
    void transfersPanelOpenRequested();
    void uploadsFinishedSnackRequested(const QString &text, const QString &actionText);
    void snackBarHideRequested();
    void disposed();

private:
    void statusTick();
    void armStatusTick();
    bool rclonePoll();
    void removeFromQueue(const QString &id);
    QString uploadKeyOf(const TransferItem &item) const;

    ProfileState &m_profiles;
    Clock &m_clock;
    const bool m_backgroundInstance;
    NotificationService *m_notifications = nullptr;
    KeepScreenOn *m_keepScreenOn = nullptr;
    std::function<int()> m_runningSyncTasks;
    std::function<void(const FileEntryPtr &)> m_syncHook;
    UploadThumbnailMaker m_thumbnailMaker;
    std::function<void()> m_shareKeyRewrap;

    QHash<QString, TransferItem> m_active;
    QStringList m_activeOrder;
    QList<TransferItem> m_queue;
    QSet<QString> m_busyUploadKeys;
    // Removed items (id and batch) whose workers may still report.
    QSet<QString> m_removedRuns;
    Throttler m_changeThrottler;
    Throttler m_notificationThrottler;
    QMap<QString, qint64> m_batchFirstProgressAt;
    QList<QPair<QString, qint64>> m_batchLastActivityAt; // in first-activity order
    std::optional<double> m_rcloneSpeed;
    std::optional<qint64> m_rcloneEta;
    QString m_progressText;
    QString m_speedText;
    std::unique_ptr<TrayProgress> m_tray;
    std::unique_ptr<ClockTimer> m_tickTimer;
    std::unique_ptr<ClockTimer> m_keepScreenRelease;
    std::unique_ptr<ClockTimer> m_keepAwakeTimer;
    bool m_rclonePollInFlight = false;
    bool m_rcloneBusy = false;
    bool m_disposed = false;
};

} // namespace halvane
