#pragma once

#include "core/network/http_client.h"
#include "profiles/profile_controller.h"
#include "profiles/storage_profile.h"
#include "s3/requests/s3_client.h"

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// The usage of a bucket, a folder or a remote; each member absent when unknown.
struct StorageUsageStats
{
    std::optional<qint64> usedBytes;
    std::optional<qint64> versionsBytes;
    std::optional<qint64> deletedBytes;
    std::optional<qint64> totalBytes; // a quota, when known
    std::optional<qint64> fileCount;
    std::optional<qint64> folderCount;
    std::optional<qint64> versionsCount;
    std::optional<qint64> deletedCount;

    bool operator==(const StorageUsageStats &) const = default;
};

// From every version and delete marker of the bucket: current objects, older versions, and for
// each deleted key its newest version. Blocks; throws the client's errors.
StorageUsageStats computeVersionedUsageStats(
    const S3Client &client, const QString &bucket, const std::optional<CancelToken> &cancel = std::nullopt);
// The current objects only: bytes, files and distinct folders. Blocks.
StorageUsageStats computeBucketUsageStats(
    const S3Client &client, const QString &bucket, const std::optional<CancelToken> &cancel = std::nullopt);
// The same for the objects under a key prefix; folders are counted below it.
StorageUsageStats computePrefixUsageStats(const S3Client &client, const QString &bucket, const QString &prefix,
    const std::optional<CancelToken> &cancel = std::nullopt);
// The usage fields of the profile set from the statistics, fetched at that time.
StorageProfile withStorageUsage(
    const StorageProfile &profile, const StorageUsageStats &stats, qint64 fetchedAtSeconds);

// The screens' side of a statistics fetch.
struct StorageStatsUi
{
    // Closes the navigation drawer that holds the storage tile.
    std::function<void()> popRoute;
    std::function<void(const QString &)> showWarningToast;
};

// Fetches the usage of the current profile on request and keeps it in the profile, so that the
// storage tile shows the last result after a restart. Lives on the UI thread; the counting runs
// on the thread pool.
class StorageStatsController : public QObject
{
    Q_OBJECT

public:
    // Where the figures come from; each function blocks and runs on a worker unless noted.
    struct Sources
    {
        std::function<std::optional<StorageProfile>()> currentProfile; // UI thread
        // Current objects only, for buckets without versioning.
        std::function<StorageUsageStats(const StorageProfile &)> folderUsage;
        std::function<StorageUsageStats(const StorageProfile &)> versionedUsage;
        // Whether the rclone remote reports usage ("Features" of "operations/fsinfo" has "About").
        std::function<bool(const QString &remoteName)> rcloneSupportsAbout;
        // The reply of "operations/about" for the remote.
        std::function<QJsonObject(const QString &remoteName)> rcloneAbout;
        // The hosted account's figures from the hosted API (UI thread; it sets busy itself).
        std::function<QFuture<void>(StorageStatsController &)> fetchAccountUsage;
        // Stores the profile (the stored list required) and makes it current (UI thread).
        std::function<QFuture<void>(const StorageProfile &)> saveProfile;
        std::function<qint64()> nowSeconds;
    };

    // The S3 sources over the profile's own client and the controller's store; the rclone and
    // hosted ones stay unset until their subsystems provide them.
    static Sources defaultSources(ProfileController &profiles);

    explicit StorageStatsController(Sources sources, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    // The refresh button of the storage tile, for the profile the tile shows.
    QFuture<void> fetchStorageStats(const StorageStatsUi &ui, const StorageProfile &profile);
    // Counts the current profile's usage and stores it in the profile, unless the user switched
    // to another profile meanwhile. Busy is reset on every path; failures propagate.
    QFuture<StorageUsageStats> loadStorageStats();

Q_SIGNALS:
    void changed();

private:
    Sources m_sources;
    bool m_busy = false;
};

} // namespace halvane
