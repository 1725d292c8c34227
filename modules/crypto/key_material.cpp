/*
 * Derives key material from a password with OpenSSL's scrypt and cuts the content key from it. The
 * password goes through deriveRcloneKeyMaterial with the fixed salt, and contentDataKey then takes
 * the leading bytes of the result. Nothing is stored between calls, so these functions can run on
 * several threads at once.
 */
#include "crypto/key_material.h"

#include "crypto/crypto_error.h"

#include <openssl/evp.h>

namespace halvane {

namespace {

// rclone crypt's default salt, as published with its format.
constexpr char kDefaultSaltHex[] = "a80df43a8fbd0308a7cab83e581f86b1";

} // namespace

QByteArray defaultCryptSalt()
{
    QByteArray salt(16, '\0');
    // Each output byte takes two hex digits: i = 3 reads the characters at offsets 6 and 7.
    for (int i = 0; i < 16; ++i)
        salt[i] = char(QByteArray(kDefaultSaltHex + 2 * i, 2).toUInt(nullptr, 16));
    return salt;
}

QByteArray scrypt(
    QByteArrayView password, QByteArrayView salt, quint64 n, quint64 r, quint64 p, qsizetype length)
{
    QByteArray out(length, Qt::Uninitialized);
    // Room for 128·r·N bytes of working memory plus OpenSSL's own bookkeeping.
    const quint64 maxMem = 128 * r * n + 128 * r * p + (1u << 20);
    const int ok = EVP_PBE_scrypt(password.data(), size_t(password.size()),
        reinterpret_cast<const unsigned char *>(salt.data()), size_t(salt.size()), n, r, p, maxMem,
        reinterpret_cast<unsigned char *>(out.data()), size_t(length));
    // The buffer starts uninitialized, so it may only be returned after OpenSSL reports success.
    if (ok != 1)
        throw CryptoError(CryptoError::Kind::State, QStringLiteral("Key derivation failed"));
    return out;
}

QByteArray deriveRcloneKeyMaterial(QByteArrayView passwordBytes)
{
    // An empty password never reaches scrypt, so it costs neither the time nor the memory of a
    // run.
    if (passwordBytes.isEmpty())
        return QByteArray(kKeyMaterialSize, '\0');
    return scrypt(passwordBytes, defaultCryptSalt(), 16384, 8, 1, kKeyMaterialSize);
}

QByteArray contentDataKey(QByteArrayView keyMaterial)
{
    if (keyMaterial.size() != kKeyMaterialSize)
        throw CryptoError(CryptoError::Kind::Format,
            QStringLiteral("Key material must be %1 bytes, is %2")
                .arg(kKeyMaterialSize)
                .arg(keyMaterial.size()));
    return keyMaterial.first(kDataKeySize).toByteArray();
}

} // namespace halvane
