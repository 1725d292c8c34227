#pragma once

#include "core/settings/shared_enums.h"
#include "profiles/storage_profile.h"

namespace halvane {

// What readers of a profile take for its options, with the defaults and bounds that apply when a
// field is unset or out of range.

constexpr qint64 kMiB = 1024 * 1024;

// Files uploaded at the same time; 4 when unset.
qint64 concurrentUploadTransfers(const StorageProfile &profile);
// Parts uploaded at the same time: the field within 1 to 15, else 5.
qint64 multipartConcurrency(const StorageProfile &profile);
// The field within 5 MiB to 100 MiB, else 10 MiB.
qint64 multipartPartSize(const StorageProfile &profile);
// The field within 10 MiB to 510 MiB, else 210 MiB.
qint64 multipartStartThreshold(const StorageProfile &profile);
// True when unset.
bool multipartUploadEnabled(const StorageProfile &profile);
// Always false for the hosted profile; otherwise the field, false when unset.
bool md5VerificationEnabled(const StorageProfile &profile);
// Always true for the hosted profile; otherwise the field, true when unset.
bool supportVersioningOrDefault(const StorageProfile &profile);
bool headSkipSameFilesEnabled(const StorageProfile &profile);
bool crossDeviceSyncEnabledOrDefault(const StorageProfile &profile);
bool thumbnailsGenerationEnabled(const StorageProfile &profile);
bool thumbnailRemoteSaveOrDefault(const StorageProfile &profile);
bool mountUseServerTimeOrDefault(const StorageProfile &profile);
// False when unset.
bool kmsEncryptionOrDefault(const StorageProfile &profile);
bool v2CipherEnabledOrDefault(const StorageProfile &profile);
// Milliseconds; 300000 when unset.
qint64 uploadTimeoutMs(const StorageProfile &profile);
qint64 downloadTimeoutMs(const StorageProfile &profile);

// The kind of a profile: rclone when it names a remote, else managed when it has a hosted user
// id, else external_s3.
AccountType profileAccountType(const StorageProfile &profile);
bool isRcloneProfile(const StorageProfile &profile);
// Not an rclone profile and managedUserId set.
bool isHostedProfile(const StorageProfile &profile);
bool isExternalS3Profile(const StorageProfile &profile);

} // namespace halvane
