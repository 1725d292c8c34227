#include "rclone/remotes/managed_remotes.h"

#include "profiles/endpoint_parser.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_list.h"
#include "profiles/profile_options.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/remotes/managed_remote_names.h"
#include "rclone/remotes/managed_remote_parameters.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "s3/replies/entry_name_order.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>

#include <algorithm>
#include <mutex>

namespace halvane {

namespace {

// A bulk deletion and the making of a profile's remotes, from any worker, never interleave: the
// deletion would otherwise remove a storage remote under a view that was just made on it.
std::mutex &managedRemotesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// What this run last made each app-made remote from, by a digest of its type, parameters and
// options. Making a remote anew drops its section before setting its keys one by one, so an
// operation through it at that moment meets a remote without its endpoint (rclone's default
// server, with these credentials): one that stands as it was made is left alone.
QHash<QString, QByteArray> &madeRemotes()
{
    static QHash<QString, QByteArray> made;
    return made;
}

QByteArray remoteDigest(
    const QString &type, const QJsonObject &parameters, const RcloneConfigOptions &options)
{
    QJsonObject all = parameters;
    all.insert(QStringLiteral("\ntype"), type);
    all.insert(QStringLiteral("\nopt"), options.toJson());
    return QCryptographicHash::hash(
        QJsonDocument(all).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256);
}

// Called with the managed remotes' lock held.
void makeRemoteUnlessMade(RcloneBridge &bridge, const QString &name, const QString &type,
    const QJsonObject &parameters, const RcloneConfigOptions &options = {})
{
    const QByteArray digest = remoteDigest(type, parameters, options);
    if (madeRemotes().value(name) == digest
        && rcloneConfigGet(bridge, name).reply.value(QStringLiteral("type")).toString() == type)
        return;
    madeRemotes().remove(name);
    rcloneConfigCreate(bridge, name, type, parameters, options);
    madeRemotes().insert(name, digest);
}

} // namespace

bool isAppManagedRemote(const QJsonObject &parameters)
{
    const QJsonValue mark = parameters.value(QLatin1String(kManagedByKey));
    if (mark.isUndefined() || mark.isNull())
        return false;
    const QString text = mark.isString() ? mark.toString() : mark.toVariant().toString();
    return text.toLower() == QLatin1String("halvane");
}

std::optional<QString> rcloneUnsupportedReason(const StorageProfile &profile)
{
    if (isRcloneProfile(profile) || !profile.encryptionKey)
        return std::nullopt;
    if (v2CipherEnabledOrDefault(profile))
        return QStringLiteral("This connection uses the V2 encryption format, which the installed rclone "
                              "cannot read. Mounts, sync tasks and rclone copies are not available for it.");
    // Without a "suffix" option that rclone's crypt looks for ".bin" after every plain name,
    // so it would see none of the objects.
    if (!profile.filepathEncryptionEnabled.value_or(false))
        return QStringLiteral(
            "This connection encrypts file contents but not file names, which the installed "
            "rclone cannot read. Mounts, sync tasks and rclone copies are not available for it.");
    return std::nullopt;
}

QString ensureRcloneRemoteForProfile(RcloneBridge &bridge, const StorageProfile &profile)
{
    if (isRcloneProfile(profile))
        return *profile.rcloneRemoteName + u':';
    if (const auto reason = rcloneUnsupportedReason(profile))
        throw RcloneError(*reason);

    const StorageProfile parsed
        = profile.host && profile.useSSL ? profile : parseEndpointIntoProfile(profile);
    const ManagedRemoteNames names = managedRemoteNames(parsed);
    const QJsonObject storage = managedStorageRemoteParameters(parsed);

    std::lock_guard lock(managedRemotesMutex());
    makeRemoteUnlessMade(bridge, names.storage, QStringLiteral("s3"), storage);
    if (!parsed.encryptionKey) {
        makeRemoteUnlessMade(bridge, names.plainView, QStringLiteral("alias"),
            managedPlainViewParameters(names.storage, parsed));
        return names.plainView + u':';
    }
    RcloneConfigOptions options;
    options.obscure = true;
    makeRemoteUnlessMade(bridge, names.encryptedView, QStringLiteral("crypt"),
        managedCryptViewParameters(names.storage, parsed), options);
    return names.encryptedView + u':';
}

namespace {

// Deletes the profile's app-made views, all of them or only the one its settings no longer use.
void deleteViewsOfProfile(RcloneBridge &bridge, const StorageProfile &profile, bool onlyUnused = false)
{
    const StorageProfile parsed
        = profile.host && profile.useSSL ? profile : parseEndpointIntoProfile(profile);
    const ManagedRemoteNames names = managedRemoteNames(parsed);
    QStringList views;
    if (!onlyUnused || parsed.encryptionKey)
        views << names.plainView;
    if (!onlyUnused || !parsed.encryptionKey)
        views << names.encryptedView;
    std::lock_guard lock(managedRemotesMutex());
    const QJsonObject dump = rcloneRemotesConfig(bridge);
    for (const QString &name : views) {
        if (dump.contains(name) && isAppManagedRemote(dump.value(name).toObject())) {
            rcloneConfigDelete(bridge, name);
            madeRemotes().remove(name);
        }
    }
}

} // namespace

std::optional<QString> refreshRcloneRemotesForProfile(RcloneBridge &bridge, const StorageProfile &profile)
{
    if (isRcloneProfile(profile))
        return std::nullopt;
    if (const auto reason = rcloneUnsupportedReason(profile)) {
        deleteViewsOfProfile(bridge, profile);
        return reason;
    }
    try {
        ensureRcloneRemoteForProfile(bridge, profile);
    } catch (...) {
        try {
            deleteViewsOfProfile(bridge, profile);
        } catch (...) {
            // The remake's failure is the one to report.
        }
        throw;
    }
    deleteViewsOfProfile(bridge, profile, true);
    return std::nullopt;
}

QFuture<std::optional<QString>> refreshRcloneRemotesForProfileAsync(const StorageProfile &profile)
{
    return runInRcloneWorker(
        [profile] { return refreshRcloneRemotesForProfile(getRcloneBridge(), profile); });
}

int deleteManagedRcloneRemotes(RcloneBridge &bridge)
{
    std::lock_guard lock(managedRemotesMutex());
    const QJsonObject dump = rcloneRemotesConfig(bridge);
    int deleted = 0;
    for (auto it = dump.begin(); it != dump.end(); ++it) {
        if (!isAppManagedRemote(it.value().toObject()))
            continue;
        rcloneConfigDelete(bridge, it.key());
        madeRemotes().remove(it.key());
        ++deleted;
    }
    return deleted;
}

QString managedRemotesCleanupNotice(int deleted)
{
    if (deleted == 0)
        return QStringLiteral("No entries to cleanup");
    return QStringLiteral("Cleaned up ") + QString::number(deleted) + QStringLiteral(" entries");
}

QFuture<QString> ensureRcloneRemoteForProfileAsync(const StorageProfile &profile)
{
    return runInRcloneWorker([profile] { return ensureRcloneRemoteForProfile(getRcloneBridge(), profile); });
}

QFuture<int> deleteManagedRcloneRemotesAsync()
{
    return runInRcloneWorker([] { return deleteManagedRcloneRemotes(getRcloneBridge()); });
}

QList<StorageProfile> profilesFromRcloneDump(const QJsonObject &dump)
{
    QStringList names;
    for (auto it = dump.begin(); it != dump.end(); ++it) {
        if (!isAppManagedRemote(it.value().toObject()))
            names.append(it.key());
    }
    std::sort(names.begin(), names.end());
    QList<StorageProfile> profiles;
    for (const QString &name : names) {
        profiles.append(rcloneRemoteProfileFromParameters(name, dump.value(name).toObject()));
    }
    return profiles;
}

QList<StorageProfile> profilesForPicker(const QList<StorageProfile> &storedProfiles, const QJsonObject &dump,
    const std::optional<StorageProfile> &current)
{
    return pickerProfiles(storedProfiles, dump, current, isAppManagedRemote,
        [](const QString &a, const QString &b) { return compareEntryNames(a, b) < 0; });
}

bool isLocalRemoteProfile(const StorageProfile &profile)
{
    return profile.rcloneRemoteType.value_or(QString()) == QLatin1String("local");
}

} // namespace halvane
