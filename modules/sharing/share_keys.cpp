#include "sharing/share_keys.h"

#include "crypto/aes_key_wrap.h"
#include "crypto/encryption_config.h"
#include "crypto/key_material.h"
#include "crypto/secure_random.h"
#include "profiles/profile_encryption.h"
#include "sharing/sharing_error.h"

namespace halvane {

QByteArray shareKeyTweak(const QByteArray &shareKey)
{
    return shareKey.left(kShareKeyTweakSize);
}

QByteArray newShareKey()
{
    return secureRandomBytes(kShareKeySize);
}

QByteArray profileKeyMaterial(const StorageProfile &profile)
{
    const auto config = encryptionConfigOf(profile);
    if (!config)
        throw SharingError(QStringLiteral("The profile has no encryption key material"));
    return derivedKeyOf(*config);
}

QByteArray shareOwnerDataKey(const StorageProfile &profile)
{
    const auto config = encryptionConfigOf(profile);
    if (!config)
        throw SharingError(QStringLiteral("The profile has no encryption key material"));
    if (config->rcloneDataKey)
        return *config->rcloneDataKey;
    return contentDataKey(derivedKeyOf(*config));
}

QByteArray wrapKey(const QByteArray &key, const QByteArray &kek)
{
    return aesKeyWrap(key, QString::fromLatin1(kek.toBase64()));
}

QByteArray unwrapKey(const QByteArray &wrapped, const QByteArray &kek)
{
    return aesKeyUnwrapBytes(wrapped, QString::fromLatin1(kek.toBase64()));
}

} // namespace halvane
