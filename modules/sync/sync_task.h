#pragma once

#include "core/settings/enum_labels.h"
#include "core/settings/shared_enums.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace halvane {

// A stored row that cannot be read as a task (wrong type, unknown mode).
class SyncTaskFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One sync task: two rclone paths (or absolute local folders), a mode, how often and under which
// constraints it runs, its filter, and the outcome of its last runs. The row of "sync_settings"
// and of "media_backup".
struct SyncTask
{
    QString sourceRemote;
    std::optional<QString> sourceAccountType;
    QString dstRemote;
    std::optional<QString> dstAccountType;
    SyncModeRclone mode = SyncModeRclone::copy;
    std::optional<bool> conflict;
    std::optional<std::chrono::seconds> syncEvery;
    std::optional<int> bisyncMaxDelete;
    bool enabled = true;
    std::optional<QDateTime> lastExecuted;
    std::optional<QDateTime> lastSynced;
    std::optional<QString> error;
    std::optional<int> failureCount;
    std::optional<QString> fileFilter;
    bool fileWatcher = false;
    std::optional<bool> onlyWifi;
    std::optional<bool> onlyWhileCharging;
    std::optional<bool> onlyBatteryNotLow;
    // In memory only: the next two-way run passes resync.
    std::optional<bool> resyncRequested;

    bool operator==(const SyncTask &) const = default;
};

inline constexpr std::chrono::seconds kDefaultSyncInterval { 8 * 3600 };
inline constexpr int kDefaultMaxDelete = 50;

std::chrono::seconds syncInterval(const SyncTask &task);

// The 18 stored keys. Times are written in UTC with their zone ("…Z").
QVariantMap syncTaskToJson(const SyncTask &task);
// Throws SyncTaskFormatError. Times without a zone (rows of older versions) read as local time.
SyncTask syncTaskFromJson(const QVariantMap &map);
// True for the integer 1, the flag true and the text "true" only.
bool parseStoredFlag(const QVariant &value);

// The fields an edit may replace. An absent member keeps the old value; for the optional fields
// an engaged-but-empty inner value sets none.
struct SyncTaskReplacements
{
    std::optional<QString> sourceRemote;
    std::optional<std::optional<QString>> sourceAccountType;
    std::optional<QString> dstRemote;
    std::optional<std::optional<QString>> dstAccountType;
    std::optional<SyncModeRclone> mode;
    std::optional<std::optional<int>> bisyncMaxDelete;
    std::optional<std::optional<std::chrono::seconds>> syncEvery;
    std::optional<std::optional<QString>> fileFilter;
    std::optional<bool> fileWatcher;
    std::optional<std::optional<bool>> onlyWifi;
    std::optional<std::optional<bool>> onlyWhileCharging;
    std::optional<std::optional<bool>> onlyBatteryNotLow;
};
// The outcome fields (conflict, enabled, times, error, failure count) are always kept; the
// resync request is not.
SyncTask copySyncTask(const SyncTask &task, const SyncTaskReplacements &replacements);

// Hex SHA-256 over the digests of source, destination and mode name: the run-time key of a task
// (rclone job group, watcher, running mark, notification).
QString syncTaskKey(const SyncTask &task);
// "sync-" and the key's first 20 characters: the task's logger and its logs route.
QString syncTaskId(const SyncTask &task);
// The low 31 bits of the big-endian first 8 bytes of MD5 of the text.
int syncNotificationId(const QString &text);

struct SyncBackoff
{
    QDateTime nextTry;
    std::chrono::seconds delay { 0 };
};
// (now, 0) without a failure count or a last run; else lastExecuted + (5·n² + 5) s.
SyncBackoff syncRetryBackoff(const SyncTask &task, const QDateTime &now);
std::chrono::seconds syncBackoffDelay(int failureCount);

// copy, sync and move; anything else throws "Unsupported mode: SyncModeRclone.<name>".
EntryOperationKind operationTypeForMode(SyncModeRclone mode);

} // namespace halvane
