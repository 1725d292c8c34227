#pragma once

#include "profiles/iso_date_time.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace halvane {

class ProfileChanges;

// One storage connection: an S3 endpoint with bucket and keys, an rclone remote (rcloneRemoteName
// set, the four S3 texts empty) or the hosted account's storage (managedUserId set), with its
// encryption, transfer and display options.
//
// A plain value. Every optional field keeps "unset" apart from empty and false; the defaults that
// readers apply live in profile_options.h. Two profiles are the same connection when their
// profileId is equal (profile_identity.h); operator== compares every field and is meant for
// change detection and tests only.
struct StorageProfile
{
    StorageProfile() = default;
    StorageProfile(QString bucketName, QString keyId, QString applicationKey, QString endpoint);

    std::optional<QString> profileName;
    QString bucketName;
    QString keyId;
    QString applicationKey;
    // As the user typed it: a URL with scheme, or a bare host with optional port.
    QString endpoint;
    std::optional<bool> useSSL;
    std::optional<qint64> port;
    // The endpoint host without a leading "<bucket>." (endpoint_parser.h).
    std::optional<QString> host;
    std::optional<QString> region;
    // The end-to-end password as standard base64 of its UTF-8 bytes; unset means no encryption.
    std::optional<QString> encryptionKey;
    std::optional<QByteArray> rcloneDerivedKey;
    std::optional<QByteArray> rcloneDataKey;
    std::optional<QByteArray> rcloneNameKey;
    std::optional<QByteArray> rcloneNameTweak;
    std::optional<bool> filepathEncryptionEnabled;
    std::optional<bool> v2CipherEnabled;
    std::optional<QString> storageClass;
    std::optional<QString> autouploadPath;
    std::optional<QString> customDomain;
    std::optional<bool> kmsEncryption;
    std::optional<bool> etagValidationWorks;
    std::optional<bool> softDeleteEnabled;
    std::optional<bool> supportVersioning;
    std::optional<bool> md5VerificationEnabled;
    std::optional<bool> multipartUploadEnabled;
    std::optional<qint64> multipartConcurrentPartUploads;
    std::optional<qint64> multipartPartSize;
    std::optional<qint64> multipartStartThreshold;
    std::optional<qint64> concurrentUploadTransfers;
    std::optional<bool> headSkipSameFilesEnabled;
    std::optional<bool> crossDeviceSyncEnabled;
    std::optional<QString> managedUserId;
    std::optional<QString> managedUserEmail;
    std::optional<QString> totpFactorId;
    std::optional<QString> supabaseAccessToken;
    std::optional<qint64> managedQuotaBytes;
    // Seconds since the epoch.
    std::optional<qint64> storageUsageFetchTimestamp;
    std::optional<qint64> storageUsageCurrentBytes;
    std::optional<qint64> storageUsageVersionedBytes;
    std::optional<qint64> storageUsageDeletedBytes;
    std::optional<qint64> storageUsageTotalFiles;
    std::optional<qint64> storageUsageTotalVersions;
    std::optional<qint64> storageUsageTotalDeleted;
    std::optional<qint64> uploadTimeoutMsec;
    std::optional<qint64> downloadTimeoutMsec;
    std::optional<QString> rcloneRemoteName;
    std::optional<QString> rcloneRemoteType;
    std::optional<bool> thumbnailsGenerationEnabled;
    std::optional<bool> thumbnailRemoteSave;
    std::optional<bool> nativeMount;
    std::optional<bool> mountUseServerTime;
    std::optional<QString> replicationName;
    std::optional<IsoDateTime> replicationExpiry;

    bool operator==(const StorageProfile &other) const = default;

    // All 53 keys in field order, unset fields left out; bytes as standard base64, the expiry as
    // ISO 8601. The stored form.
    nlohmann::ordered_json toJson() const;
    // The 31 keys of an exported S3 connection (no key material, no hosted-account, rclone or
    // replication fields), unset ones left out.
    nlohmann::ordered_json toExportJson() const;
    // Throws ProfileError when a required text is missing or not a text, a value has the wrong
    // type, a byte field is not base64 or the expiry does not parse. Unknown keys are ignored;
    // a missing "useSSL" reads as true and a missing "port" as 443.
    static StorageProfile fromJson(const nlohmann::ordered_json &json);

    // A copy with the named fields replaced; this record is left as it is.
    StorageProfile copyWith(const ProfileChanges &changes) const;
};

// A set of field changes for copyWith. Naming an optional field with an unset value clears it,
// which is a different change from not naming it; naming a required text with an unset value
// keeps the old text.
//
//     profile.copyWith(ProfileChanges().set(&StorageProfile::region, std::nullopt)
//                                      .set(&StorageProfile::port, 9000));
class ProfileChanges
{
public:
    template <typename T>
    ProfileChanges &set(std::optional<T> StorageProfile::*field, std::type_identity_t<std::optional<T>> value)
    {
        m_edits.push_back([field, value](StorageProfile &profile) { profile.*field = value; });
        return *this;
    }

    ProfileChanges &set(QString StorageProfile::*field, std::optional<QString> value)
    {
        if (value)
            m_edits.push_back([field, text = *value](StorageProfile &profile) { profile.*field = text; });
        return *this;
    }

    void applyTo(StorageProfile &profile) const;
    bool isEmpty() const { return m_edits.empty(); }

private:
    std::vector<std::function<void(StorageProfile &)>> m_edits;
};

// copyWith bound to one profile; called without changes it makes a clone.
class ProfileCopier
{
public:
    explicit ProfileCopier(StorageProfile profile)
        : m_profile(std::move(profile))
    { }
    StorageProfile operator()(const ProfileChanges &changes = {}) const
    {
        return m_profile.copyWith(changes);
    }

private:
    StorageProfile m_profile;
};

ProfileCopier newProfileCopier(const StorageProfile &profile);

// The profile of an rclone remote: the four S3 texts empty, every other field unset.
StorageProfile newRcloneRemoteProfile(const QString &remoteName, const std::optional<QString> &remoteType);

// "keyId", "applicationKey", "endpoint" and "region" (the region may be unset): what the S3
// connection form starts from when it edits a profile.
QMap<QString, std::optional<QString>> profileCredentialsMap(const StorageProfile &profile);

// True when the replication name has no expiry or it lies strictly before now.
bool replicationNeedsRenewal(const StorageProfile &profile);
bool replicationNeedsRenewal(const StorageProfile &profile, const IsoDateTime &now);

// The JSON text of a profile (compact) and its reverse; fromJsonText also fails on text that is
// not a JSON object.
QByteArray profileToJsonText(const StorageProfile &profile);
StorageProfile profileFromJsonText(const QByteArray &text);

} // namespace halvane
