/*
 * Builds and copies connection profiles and tells when a replication name is due for renewal.
 * Changes are collected as closures in ProfileChanges and run against a fresh copy, so the source
 * profile stays untouched.
 */
#include "profiles/storage_profile.h"

namespace halvane {

// Leaves useSSL and port unset, unlike fromJson(), which fills in true and 443.
StorageProfile::StorageProfile(QString bucketName, QString keyId, QString applicationKey, QString endpoint)
    : bucketName(std::move(bucketName))
    , keyId(std::move(keyId))
    , applicationKey(std::move(applicationKey))
    , endpoint(std::move(endpoint))
{ }

StorageProfile StorageProfile::copyWith(const ProfileChanges &changes) const
{
    StorageProfile copy = *this;
    changes.applyTo(copy);
    return copy;
}

void ProfileChanges::applyTo(StorageProfile &profile) const
{
    // Edits run in the order they were added, so the last one wins when a field is named twice.
    for (const auto &edit : m_edits)
        edit(profile);
}

ProfileCopier newProfileCopier(const StorageProfile &profile)
{
    return ProfileCopier(profile);
}

StorageProfile newRcloneRemoteProfile(const QString &remoteName, const std::optional<QString> &remoteType)
{
    StorageProfile profile;
    profile.rcloneRemoteName = remoteName;
    profile.rcloneRemoteType = remoteType;
    return profile;
}

QMap<QString, std::optional<QString>> profileCredentialsMap(const StorageProfile &profile)
{
    return {
        { QStringLiteral("keyId"), profile.keyId },
        { QStringLiteral("applicationKey"), profile.applicationKey },
        { QStringLiteral("endpoint"), profile.endpoint },
        { QStringLiteral("region"), profile.region },
    };
}

bool replicationNeedsRenewal(const StorageProfile &profile)
{
    return replicationNeedsRenewal(profile, IsoDateTime::currentUtc());
}

bool replicationNeedsRenewal(const StorageProfile &profile, const IsoDateTime &now)
{
    // The first test guards the dereference. An expiry equal to now does not yet need renewal.
    return !profile.replicationExpiry || profile.replicationExpiry->isBefore(now);
}

} // namespace halvane
