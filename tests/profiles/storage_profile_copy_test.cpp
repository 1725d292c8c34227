/*
 * Covers the helpers that derive things from a StorageProfile: changed copies, the rclone remote
 * profile, the credentials map, the replication check and the option getters with their defaults.
 * Most tests start from sample(), which leaves the upload options and the replication expiry
 * unset, then alter single fields and compare results. Two ideas recur: an unset optional differs
 * from a set one, and an unset or unusable option falls back to a default.
 */
#include "profiles/profile_options.h"
#include "profiles/storage_profile.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Region, port and kmsEncryption are set so that the copy test has optional values to clear or
// replace; the option tests rely on the multipart fields being unset.
StorageProfile sample()
{
    StorageProfile p(QStringLiteral("media"), QStringLiteral("AKID"), QStringLiteral("secret"),
        QStringLiteral("https://s3.example.com"));
    p.region = QStringLiteral("eu-west-1");
    p.port = 443;
    p.kmsEncryption = true;
    return p;
}

} // namespace

TEST(StorageProfileCopy, NamedUnsetClearsOptionalButKeepsRequiredTexts)
{
    const StorageProfile original = sample();
    // Naming a field with nullopt differs from not naming it. For the optional region it clears
    // the value, while bucketName is a plain text that cannot be unset, so the request is ignored
    // and "media" stays.
    const StorageProfile copy = original.copyWith(ProfileChanges()
                                                      .set(&StorageProfile::region, std::nullopt)
                                                      .set(&StorageProfile::bucketName, std::nullopt)
                                                      .set(&StorageProfile::keyId, QStringLiteral("AKID2"))
                                                      .set(&StorageProfile::port, 9000)
                                                      .set(&StorageProfile::kmsEncryption, false));
    EXPECT_FALSE(copy.region.has_value());
    EXPECT_EQ(copy.bucketName, QStringLiteral("media"));
    EXPECT_EQ(copy.keyId, QStringLiteral("AKID2"));
    EXPECT_EQ(copy.port, 9000);
    EXPECT_EQ(copy.kmsEncryption, false);
    // Fields that were not named are kept, and the original is untouched.
    EXPECT_EQ(copy.endpoint, original.endpoint);
    EXPECT_EQ(original.region, QStringLiteral("eu-west-1"));
    EXPECT_EQ(original.keyId, QStringLiteral("AKID"));
}

TEST(StorageProfileCopy, CopierClonesAndAppliesChanges)
{
    const ProfileCopier copier = newProfileCopier(sample());
    // Called without changes, the copier returns an equal profile.
    EXPECT_EQ(copier(), sample());
    EXPECT_EQ(copier(ProfileChanges().set(&StorageProfile::profileName, QStringLiteral("Work"))).profileName,
        QStringLiteral("Work"));
}

TEST(StorageProfileCopy, RcloneRemoteProfileHasEmptyS3TextsAndNothingElse)
{
    // Compared as a whole profile, so any other field that the helper filled in would fail the
    // test. Passing nullopt as the type leaves the type unset.
    StorageProfile expected;
    expected.rcloneRemoteName = QStringLiteral("gdrive");
    EXPECT_EQ(newRcloneRemoteProfile(QStringLiteral("gdrive"), std::nullopt), expected);
    expected.rcloneRemoteType = QStringLiteral("drive");
    EXPECT_EQ(newRcloneRemoteProfile(QStringLiteral("gdrive"), QStringLiteral("drive")), expected);
}

TEST(StorageProfileCopy, CredentialsMapHoldsTheFourTexts)
{
    StorageProfile profile = sample();
    profile.region.reset();
    const auto map = profileCredentialsMap(profile);
    EXPECT_EQ(map.size(), 4);
    EXPECT_EQ(map.value(QStringLiteral("keyId")), QStringLiteral("AKID"));
    EXPECT_EQ(map.value(QStringLiteral("applicationKey")), QStringLiteral("secret"));
    EXPECT_EQ(map.value(QStringLiteral("endpoint")), QStringLiteral("https://s3.example.com"));
    // The key is present even though the region is unset. The value alone could not show this,
    // since a lookup of a missing key also gives an empty optional.
    EXPECT_TRUE(map.contains(QStringLiteral("region")));
    EXPECT_FALSE(map.value(QStringLiteral("region")).has_value());
}

TEST(StorageProfileCopy, ReplicationRenewsOnlyWhenExpiredOrUnknown)
{
    const IsoDateTime now = IsoDateTime::fromMicrosecondsSinceEpoch(1'750'000'000'000'000, true);
    StorageProfile profile = sample();
    // No expiry is known yet, and that counts as needing renewal.
    EXPECT_TRUE(replicationNeedsRenewal(profile, now));
    profile.replicationExpiry
        = IsoDateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() - 1, true);
    EXPECT_TRUE(replicationNeedsRenewal(profile, now));
    // The comparison is strict: one microsecond before now is expired, exactly now is not.
    profile.replicationExpiry = now;
    EXPECT_FALSE(replicationNeedsRenewal(profile, now));
    profile.replicationExpiry
        = IsoDateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() + 1'000'000, true);
    EXPECT_FALSE(replicationNeedsRenewal(profile, now));

    // This overload takes the current time itself, so the expiry lies a minute ahead to leave room
    // for a slow run.
    profile.replicationExpiry = IsoDateTime::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(60));
    EXPECT_FALSE(replicationNeedsRenewal(profile));
}

TEST(ProfileOptions, UnsetAndOutOfRangeValuesGiveTheDefaults)
{
    StorageProfile s3 = sample();
    // Every option is still unset here, so these are the plain defaults.
    EXPECT_EQ(multipartPartSize(s3), 10 * kMiB);
    EXPECT_EQ(multipartStartThreshold(s3), 210 * kMiB);
    EXPECT_EQ(multipartConcurrency(s3), 5);
    EXPECT_EQ(concurrentUploadTransfers(s3), 4);
    EXPECT_EQ(uploadTimeoutMs(s3), 300000);
    EXPECT_TRUE(multipartUploadEnabled(s3));
    EXPECT_TRUE(supportVersioningOrDefault(s3));
    EXPECT_FALSE(md5VerificationEnabled(s3));

    // One byte under 5 MiB is too small for a part and 16 is too many parallel parts, so both
    // getters return their defaults. A threshold of 510 MiB is accepted as it is.
    s3.multipartPartSize = 5 * kMiB - 1;
    s3.multipartStartThreshold = 510 * kMiB;
    s3.multipartConcurrentPartUploads = 16;
    EXPECT_EQ(multipartPartSize(s3), 10 * kMiB);
    EXPECT_EQ(multipartStartThreshold(s3), 510 * kMiB);
    EXPECT_EQ(multipartConcurrency(s3), 5);
    // Values that are accepted come back unchanged, including a concurrency of 1.
    s3.multipartPartSize = 100 * kMiB;
    s3.multipartConcurrentPartUploads = 1;
    EXPECT_EQ(multipartPartSize(s3), 100 * kMiB);
    EXPECT_EQ(multipartConcurrency(s3), 1);

    // The hosted storage always versions and never asks for Content-MD5.
    StorageProfile hosted = sample();
    // Having a managedUserId is what makes the profile count as hosted; the two flags below are
    // then overruled.
    hosted.managedUserId = QStringLiteral("0b7e4a52-8f0c-4f7e-9d1a-3c5b2e6f7a81");
    hosted.supportVersioning = false;
    hosted.md5VerificationEnabled = true;
    EXPECT_TRUE(supportVersioningOrDefault(hosted));
    EXPECT_FALSE(md5VerificationEnabled(hosted));
    // The same two flags on a profile without a managedUserId are honoured.
    s3.md5VerificationEnabled = true;
    s3.supportVersioning = false;
    EXPECT_TRUE(md5VerificationEnabled(s3));
    EXPECT_FALSE(supportVersioningOrDefault(s3));
}
