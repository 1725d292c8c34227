#include "crypto/encryption_config.h"
#include "crypto/key_material.h"
#include "profiles/profile_encryption.h"

#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

StorageProfile encrypted()
{
    StorageProfile p(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("e"));
    p.encryptionKey = QString::fromLatin1(QByteArray("correct horse").toBase64());
    return p;
}

} // namespace

TEST(ProfileEncryption, NoPasswordNoConfig)
{
    StorageProfile p = encrypted();
    p.encryptionKey.reset();
    p.filepathEncryptionEnabled = true;
    p.rcloneDerivedKey = QByteArray(80, 'x');
    EXPECT_FALSE(encryptionConfigOf(p).has_value());
}

TEST(ProfileEncryption, FieldsMapOneToOneAndUnsetFlagsAreOff)
{
    StorageProfile p = encrypted();
    std::optional<EncryptionConfig> config = encryptionConfigOf(p);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->masterEncryptionKey, *p.encryptionKey);
    EXPECT_FALSE(config->filepathEncryptionEnabled);
    EXPECT_FALSE(config->v2CipherEnabled);
    EXPECT_FALSE(config->rcloneDerivedKey || config->rcloneDataKey || config->rcloneNameKey
        || config->rcloneNameTweak);

    p.filepathEncryptionEnabled = true;
    p.v2CipherEnabled = false;
    p.rcloneDataKey = QByteArray(32, 'd');
    p.rcloneNameKey = QByteArray(32, 'n');
    p.rcloneNameTweak = QByteArray(16, 't');
    config = encryptionConfigOf(p);
    EXPECT_TRUE(config->filepathEncryptionEnabled);
    EXPECT_FALSE(config->v2CipherEnabled);
    EXPECT_EQ(nameKey(*config), QByteArray(32, 'n'));
    EXPECT_EQ(nameTweak(*config), QByteArray(16, 't'));
    EXPECT_EQ(dataKeyOf(*config), QByteArray(32, 'd'));
}

TEST(ProfileEncryption, KeyMaterialIsStoredOrDerivedFromThePassword)
{
    StorageProfile stored = encrypted();
    QByteArray material;
    for (int i = 0; i < 80; ++i)
        material.append(char(i));
    stored.rcloneDerivedKey = material;
    const EncryptionConfig storedConfig = *encryptionConfigOf(stored);
    EXPECT_EQ(derivedKeyOf(storedConfig), material);
    EXPECT_EQ(nameKey(storedConfig), material.mid(32, 32));
    EXPECT_EQ(nameTweak(storedConfig), material.mid(64, 16));

    // Derivation is refused on the UI thread; run it where the application would.
    const EncryptionConfig derivedConfig = *encryptionConfigOf(encrypted());
    const QByteArray derived
        = QtConcurrent::run([derivedConfig] { return derivedKeyOf(derivedConfig); }).result();
    EXPECT_EQ(derived, deriveRcloneKeyMaterial(QByteArrayView("correct horse")));
    EXPECT_EQ(derived.size(), 80);
}
