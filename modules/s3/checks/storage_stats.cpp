/*
 * Counts what a bucket or folder holds and stores the figures in the current profile. The counting
 * functions walk listings and block, so the controller runs them on a worker and returns to its
 * own thread to save the result. The kind of profile and its versioning flag choose the source of
 * the figures. Because the current profile can change during a count, it is read again before
 * anything is saved.
 */
#include "s3/checks/storage_stats.h"

#include "profiles/no_current_profile_error.h"
#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_options.h"
#include "s3/checks/connection_check_ui.h"
#include "s3/replies/s3_listing.h"
#include "s3/replies/storage_operation_error.h"

#include <QDateTime>
#include <QJsonValue>
#include <QSet>
#include <QtConcurrent>

#include <stdexcept>

namespace halvane {

namespace {

std::optional<qint64> integerMember(const QJsonObject &reply, const QString &name)
{
    const QJsonValue value = reply.value(name);
    // A missing or non-numeric member gives no value instead of 0, so an unknown total is not
    // taken for a quota of nothing.
    if (!value.isDouble())
        return std::nullopt;
    return value.toInteger();
}

// If either identity cannot be built the answer is false, and figures are then not saved.
bool sameConnection(const StorageProfile &a, const StorageProfile &b)
{
    try {
        return profileIdWithoutEncryptionKey(a) == profileIdWithoutEncryptionKey(b);
    } catch (const ProfileError &) {
        return false;
    }
}

} // namespace

StorageUsageStats computeVersionedUsageStats(
    const S3Client &client, const QString &bucket, const std::optional<CancelToken> &cancel)
{
    qint64 usedBytes = 0, versionsBytes = 0, deletedBytes = 0;
    qint64 fileCount = 0, versionsCount = 0, deletedCount = 0;
    // Both sets live across pages, because the versions of a deleted key may continue on a later
    // page than its marker.
    QSet<QString> deletedKeys; // whose latest entry is a delete marker
    QSet<QString> countedDeleted;
    std::optional<QString> keyMarker;
    std::optional<QString> versionIdMarker;
    for (;;) {
        const S3ObjectVersionsPage page
            = client.listObjectVersionsPage(bucket, QString(), keyMarker, versionIdMarker, cancel);
        // Markers are read before the versions of the same page, since the sorting below depends
        // on knowing which keys are deleted.
        for (const S3DeleteMarker &marker : page.deleteMarkers) {
            if (marker.isLatest)
                deletedKeys.insert(marker.key);
        }
        for (const S3ObjectVersion &version : page.versions) {
            // Each version falls into one group. For a deleted key with old versions of 10 and 7
            // bytes, the 10 counts as deleted and the 7 as an older version. For a key that still
            // exists, the latest version is the file and the others are older versions.
            if (version.isLatest) {
                ++fileCount;
                usedBytes += version.size;
            } else if (deletedKeys.contains(version.key) && !countedDeleted.contains(version.key)) {
                // Versions of a key come newest first: this is what the deletion hid.
                countedDeleted.insert(version.key);
                ++deletedCount;
                deletedBytes += version.size;
            } else {
                ++versionsCount;
                versionsBytes += version.size;
            }
        }
        if (!page.isTruncated)
            break;
        // A truncated page must move at least one marker forward; otherwise the same page would be
        // requested forever.
        if ((!page.nextKeyMarker && !page.nextVersionIdMarker)
            || (page.nextKeyMarker == keyMarker && page.nextVersionIdMarker == versionIdMarker))
            throw StorageOperationError(
                QStringLiteral("The version listing is truncated but gives no new marker"));
        keyMarker = page.nextKeyMarker;
        versionIdMarker = page.nextVersionIdMarker;
    }
    StorageUsageStats stats;
    stats.usedBytes = usedBytes;
    stats.versionsBytes = versionsBytes;
    stats.deletedBytes = deletedBytes;
    stats.fileCount = fileCount;
    stats.versionsCount = versionsCount;
    stats.deletedCount = deletedCount;
    return stats;
}

StorageUsageStats computeBucketUsageStats(
    const S3Client &client, const QString &bucket, const std::optional<CancelToken> &cancel)
{
    return computePrefixUsageStats(client, bucket, QString(), cancel);
}

StorageUsageStats computePrefixUsageStats(const S3Client &client, const QString &bucket,
    const QString &prefix, const std::optional<CancelToken> &cancel)
{
    qint64 usedBytes = 0;
    qint64 fileCount = 0;
    QSet<QString> folders;
    for (const S3ObjectInfo &object : client.listAllObjects(bucket, prefix, std::nullopt, cancel)) {
        // Names are taken relative to the prefix, so the folders above it are not counted.
        QString key = object.key.value_or(QString()).mid(prefix.size());
        // The folder's own marker is neither a file nor a folder below it.
        if (!prefix.isEmpty() && key.isEmpty())
            continue;
        const bool isFolderMarker = key.endsWith(QLatin1Char('/'));
        if (isFolderMarker) {
            // Without its slash, the marker "b/" gives the same entry as the parent of "b/c.txt",
            // and the set counts that folder once.
            key.chop(1);
            folders.insert(key);
        } else {
            ++fileCount;
            usedBytes += object.size.value_or(0);
        }
        // Adds every parent folder: "b/c/d.txt" gives "b/c" and then "b". The test for slash > 0
        // leaves out an empty name before a leading slash and keeps slash - 1 from becoming -1,
        // which lastIndexOf would read as the last character.
        for (qsizetype slash = key.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = key.lastIndexOf(QLatin1Char('/'), slash - 1))
            folders.insert(key.left(slash));
    }
    StorageUsageStats stats;
    stats.usedBytes = usedBytes;
    stats.fileCount = fileCount;
    stats.folderCount = folders.size();
    return stats;
}

// Works on a copy and stamps it with the given time. The folder count is not stored in the
// profile.
StorageProfile withStorageUsage(
    const StorageProfile &profile, const StorageUsageStats &stats, qint64 fetchedAtSeconds)
{
    StorageProfile updated = profile;
    updated.storageUsageFetchTimestamp = fetchedAtSeconds;
    updated.storageUsageCurrentBytes = stats.usedBytes;
    updated.storageUsageVersionedBytes = stats.versionsBytes;
    updated.storageUsageDeletedBytes = stats.deletedBytes;
    updated.storageUsageTotalFiles = stats.fileCount;
    updated.storageUsageTotalVersions = stats.versionsCount;
    updated.storageUsageTotalDeleted = stats.deletedCount;
    // Only a source that reports a total replaces the quota; the bucket listings leave it unset.
    if (stats.totalBytes)
        updated.managedQuotaBytes = stats.totalBytes;
    return updated;
}

// The closures hold the controller by reference, so it must outlive them. The rclone and hosted
// account sources are not set here; a caller with such profiles has to supply them.
StorageStatsController::Sources StorageStatsController::defaultSources(ProfileController &profiles)
{
    Sources sources;
    sources.currentProfile = [&profiles] { return profiles.state().current(); };
    sources.folderUsage = [](const StorageProfile &profile) {
        return computeBucketUsageStats(S3Client::fromProfile(profile), profile.bucketName);
    };
    sources.versionedUsage = [](const StorageProfile &profile) {
        return computeVersionedUsageStats(S3Client::fromProfile(profile), profile.bucketName);
    };
    sources.saveProfile = [&profiles](const StorageProfile &profile) {
        MergeOptions options;
        options.requireStoredList = true;
        return profiles.storeBackgroundUpdate(profile, options);
    };
    sources.nowSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
    return sources;
}

StorageStatsController::StorageStatsController(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{ }

// Signals on each call, even when the value stays the same.
void StorageStatsController::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

QFuture<void> StorageStatsController::fetchStorageStats(
    const StorageStatsUi &ui, const StorageProfile &profile)
{
    // The given profile only picks the route; the load reads the current profile itself. Its
    // figures are dropped here because callers of this method wait only for the end.
    const auto load = [this] { return loadStorageStats().then([](const StorageUsageStats &) {}); };
    if (isRcloneProfile(profile)) {
        // Thrown directly to the caller, not through the future.
        if (!m_sources.rcloneSupportsAbout)
            throw std::logic_error("No rclone usage source is set");
        // The support query may block, so it runs on a worker with copies of the source and the
        // remote name.
        return runOnWorker([supports = m_sources.rcloneSupportsAbout, remote = *profile.rcloneRemoteName] {
            return supports(remote);
        })
            .then(this,
                [this, ui, load](bool supported) {
                    if (supported)
                        return load();
                    if (ui.popRoute)
                        ui.popRoute();
                    if (ui.showWarningToast)
                        ui.showWarningToast(QStringLiteral("This back-end doesn't support storage stats."));
                    return QtFuture::makeReadyFuture();
                })
            .unwrap();
    }
    if (isHostedProfile(profile)) {
        if (!m_sources.fetchAccountUsage)
            throw std::logic_error("No hosted usage source is set");
        return m_sources.fetchAccountUsage(*this);
    }
    return load();
}

QFuture<StorageUsageStats> StorageStatsController::loadStorageStats()
{
    setBusy(true);
    const std::optional<StorageProfile> profile = m_sources.currentProfile();

    std::function<StorageUsageStats()> work;
    // Only a flag known to be false selects the plain listing; an unknown one compares unequal to
    // false and takes the versioned count. A missing profile also comes here, so that its error is
    // thrown on the worker and the busy flag is cleared like after any other failure.
    if (!profile
        || (!isRcloneProfile(*profile) && !isHostedProfile(*profile)
            && profile->supportVersioning == false)) {
        work = [folderUsage = m_sources.folderUsage, profile] {
            if (!profile)
                throw NoCurrentProfileError();
            return folderUsage(*profile);
        };
    } else if (isRcloneProfile(*profile)) {
        work = [about = m_sources.rcloneAbout, remote = *profile->rcloneRemoteName] {
            if (!about)
                throw std::logic_error("No rclone usage source is set");
            const QJsonObject reply = about(remote);
            StorageUsageStats stats;
            stats.usedBytes = integerMember(reply, QStringLiteral("used"));
            stats.totalBytes = integerMember(reply, QStringLiteral("total"));
            return stats;
        };
    } else {
        // Hosted profiles reach this branch too, whatever their versioning flag says.
        work = [versionedUsage = m_sources.versionedUsage, profile] { return versionedUsage(*profile); };
    }

    return runOnWorker(work)
        .then(this,
            [this, profile](const StorageUsageStats &stats) {
                const std::optional<StorageProfile> current = m_sources.currentProfile();
                // A switch while counting: these figures belong to neither profile now.
                if (!profile || !current || !sameConnection(*profile, *current))
                    return QtFuture::makeReadyFuture(stats);
                // The figures go onto the profile as it is now, not the copy taken before the
                // count, so changes made to it meanwhile are kept.
                return m_sources.saveProfile(withStorageUsage(*current, stats, m_sources.nowSeconds()))
                    .then([stats] { return stats; });
            })
        .unwrap()
        .then(this, [this](QFuture<StorageUsageStats> done) {
            // Cleared before result, which rethrows a failure; taking the future as the argument
            // makes this step run in both cases.
            setBusy(false);
            return done.result();
        });
}

} // namespace halvane
