#pragma once

#include "crypto/encryption_config.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace halvane {

class AesEcb;

// rclone crypt's "standard" file-name encryption with directory names encrypted and base64
// names: each "/"-separated segment is PKCS#7-padded, EME-transformed under AES-256 and written
// as base64url without padding. Builds its AES engines once, for all segments of its use.
class NameCipher
{
public:
    // A 32-byte name key and a 16-byte tweak; throws NameCipherError for a bad tweak length and
    // CryptoError (Argument) for a bad key length.
    NameCipher(QByteArrayView nameKey, QByteArrayView tweak);
    ~NameCipher();
    NameCipher(const NameCipher &) = delete;
    NameCipher &operator=(const NameCipher &) = delete;

    // Throws NameCipherError for a segment of more than 2047 UTF-8 bytes.
    QString encryptSegment(const QString &segment) const;
    // A segment that is not a valid encrypted name comes back unchanged.
    QString decryptSegment(const QString &segment) const;

    QString encryptPath(const QString &path) const;
    QString decryptPath(const QString &path) const;

private:
    QByteArray m_tweak;
    std::unique_ptr<AesEcb> m_encrypt;
    std::unique_ptr<AesEcb> m_decrypt;
};

QString encryptPath(const QString &path, QByteArrayView nameKey, QByteArrayView tweak);
QString decryptPath(const QString &path, QByteArrayView nameKey, QByteArrayView tweak);

// The path ciphers of a profile's settings: applied when there is a config with file-name
// encryption on, else the path is returned unchanged.
QString encryptPathForConfig(const QString &path, const std::optional<EncryptionConfig> &config);
QString decryptPathForConfig(const QString &path, const std::optional<EncryptionConfig> &config);

// The path a share id stands for, under the stored name key and tweak of a share profile;
// throws CryptoError (State) when either is missing.
QString decryptPathForShareId(const QString &shareId, const EncryptionConfig &config);

QByteArray pkcs7Pad16(QByteArrayView bytes);
// Throws NameCipherError (no message) for anything that is not whole, validly padded blocks.
QByteArray pkcs7Unpad16(QByteArrayView bytes);

} // namespace halvane
