#include "profiles/profile_options.h"

namespace halvane {

namespace {

qint64 withinOr(const std::optional<qint64> &value, qint64 low, qint64 high, qint64 fallback)
{
    return value && *value >= low && *value <= high ? *value : fallback;
}

} // namespace

qint64 concurrentUploadTransfers(const StorageProfile &profile)
{
    return profile.concurrentUploadTransfers.value_or(4);
}

qint64 multipartConcurrency(const StorageProfile &profile)
{
    return withinOr(profile.multipartConcurrentPartUploads, 1, 15, 5);
}

qint64 multipartPartSize(const StorageProfile &profile)
{
    return withinOr(profile.multipartPartSize, 5 * kMiB, 100 * kMiB, 10 * kMiB);
}

qint64 multipartStartThreshold(const StorageProfile &profile)
{
    return withinOr(profile.multipartStartThreshold, 10 * kMiB, 510 * kMiB, 210 * kMiB);
}

bool multipartUploadEnabled(const StorageProfile &profile)
{
    return profile.multipartUploadEnabled.value_or(true);
}

bool md5VerificationEnabled(const StorageProfile &profile)
{
    return !isHostedProfile(profile) && profile.md5VerificationEnabled.value_or(false);
}

bool supportVersioningOrDefault(const StorageProfile &profile)
{
    return isHostedProfile(profile) || profile.supportVersioning.value_or(true);
}

bool headSkipSameFilesEnabled(const StorageProfile &profile)
{
    return profile.headSkipSameFilesEnabled.value_or(true);
}

bool crossDeviceSyncEnabledOrDefault(const StorageProfile &profile)
{
    return profile.crossDeviceSyncEnabled.value_or(true);
}

bool thumbnailsGenerationEnabled(const StorageProfile &profile)
{
    return profile.thumbnailsGenerationEnabled.value_or(true);
}

bool thumbnailRemoteSaveOrDefault(const StorageProfile &profile)
{
    return profile.thumbnailRemoteSave.value_or(true);
}

bool mountUseServerTimeOrDefault(const StorageProfile &profile)
{
    return profile.mountUseServerTime.value_or(true);
}

bool kmsEncryptionOrDefault(const StorageProfile &profile)
{
    return profile.kmsEncryption.value_or(false);
}

bool v2CipherEnabledOrDefault(const StorageProfile &profile)
{
    return profile.v2CipherEnabled.value_or(false);
}

qint64 uploadTimeoutMs(const StorageProfile &profile)
{
    return profile.uploadTimeoutMsec.value_or(300000);
}

qint64 downloadTimeoutMs(const StorageProfile &profile)
{
    return profile.downloadTimeoutMsec.value_or(300000);
}

AccountType profileAccountType(const StorageProfile &profile)
{
    return accountTypeFrom(profile.rcloneRemoteName.has_value(), profile.managedUserId.has_value());
}

bool isRcloneProfile(const StorageProfile &profile)
{
    return profile.rcloneRemoteName.has_value();
}

bool isHostedProfile(const StorageProfile &profile)
{
    return !isRcloneProfile(profile) && profile.managedUserId.has_value();
}

bool isExternalS3Profile(const StorageProfile &profile)
{
    return !isRcloneProfile(profile) && !profile.managedUserId.has_value();
}

} // namespace halvane
