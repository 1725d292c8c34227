/*
 * Checks how the key text of a share link becomes a storage profile. The decoded length alone
 * decides the outcome: 32 bytes select V2, 80 bytes select V1, and no key gives a plain profile.
 * The endpoint supplies host and port in each case.
 */
#include "browser/entries/entry_names.h"
#include "crypto/encodings.h"
#include "crypto/secure_random.h"
#include "sharing/share_link_profile.h"
#include "sharing/sharing_error.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(ShareLinkProfile, TheFragmentsKeyLengthPicksTheCipher)
{
    const QString endpoint = QStringLiteral("https://storage.example.net:8443");
    const QByteArray v2Key = secureRandomBytes(32);
    const QByteArray v1Material = secureRandomBytes(80);
    const QString v2Text = base64UrlEncode(v2Key);
    const QString v1Text = base64UrlEncode(v1Material);
    // Padding is kept: 32 bytes fill 11 groups of four characters, 80 bytes fill 27.
    ASSERT_EQ(v2Text.size(), 44);
    ASSERT_EQ(v1Text.size(), 108);

    const StorageProfile plain = shareLinkProfile(QString(), endpoint);
    EXPECT_EQ(plain.bucketName, QStringLiteral("bucket"));
    EXPECT_EQ(plain.host, QStringLiteral("storage.example.net"));
    EXPECT_EQ(plain.port, 8443);
    EXPECT_FALSE(plain.encryptionKey.has_value());
    EXPECT_FALSE(plain.filepathEncryptionEnabled.value_or(false));

    const StorageProfile v2 = shareLinkProfile(v2Text, endpoint);
    EXPECT_TRUE(isShareLinkProfile(v2));
    EXPECT_EQ(v2.v2CipherEnabled, true);
    // One 32-byte key serves for both data and names, and its first 16 bytes are the name tweak.
    EXPECT_EQ(v2.rcloneDataKey, v2Key);
    EXPECT_EQ(v2.rcloneNameKey, v2Key);
    EXPECT_EQ(v2.rcloneNameTweak, v2Key.left(16));
    EXPECT_EQ(v2.filepathEncryptionEnabled, true);

    const StorageProfile v1 = shareLinkProfile(v1Text, endpoint);
    // The V1 material is already derived, so a fixed marker stands where a password would be.
    EXPECT_EQ(v1.encryptionKey, QStringLiteral("!LINK_KEYS_GIVEN_DIRECTLY!476"));
    EXPECT_EQ(v1.v2CipherEnabled, false);
    EXPECT_EQ(v1.rcloneDerivedKey, v1Material);
    EXPECT_FALSE(v1.rcloneDataKey.has_value());

    // Any other length opens the share without decryption.
    const StorageProfile odd = shareLinkProfile(base64UrlEncode(secureRandomBytes(16)), endpoint);
    EXPECT_FALSE(odd.encryptionKey.has_value());

    // Undecodable text must fail and not pass as a link without a key.
    EXPECT_THROW(shareLinkProfile(QStringLiteral("not base64!"), endpoint), SharingError);
}
