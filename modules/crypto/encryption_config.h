#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace halvane {

// The end-to-end settings of one storage profile, made fresh from the profile whenever needed
// and never stored by itself. Byte fields are raw bytes here; profiles keep them as base64.
struct EncryptionConfig
{
    // Standard base64 (with padding) of the UTF-8 bytes of the encryption password.
    QString masterEncryptionKey;
    bool filepathEncryptionEnabled = false;
    bool v2CipherEnabled = false;
    std::optional<QByteArray> rcloneDerivedKey; // 80 bytes of key material
    // Stored keys that win over the derived ones (imported crypt remotes, share links).
    std::optional<QByteArray> rcloneDataKey; // 32 bytes
    std::optional<QByteArray> rcloneNameKey; // 32 bytes
    std::optional<QByteArray> rcloneNameTweak; // 16 bytes

    // {"masterEncryptionKey", "filepathEncryptionEnabled", "v2CipherEnabled", "rcloneDerivedKey",
    //  "rcloneDataKey", "rcloneNameKey", "rcloneNameTweak"} in this order, byte fields as standard
    // base64, absent ones left out. The text holds keys: never log it.
    QByteArray toJson() const;
    // Throws CryptoError (Format) on malformed JSON or base64.
    static EncryptionConfig fromJson(const QByteArray &json);

    bool operator==(const EncryptionConfig &) const = default;
};

// The key material: rcloneDerivedKey when set, else the derivation of the password. A cache miss
// derives synchronously, which is refused on the UI thread (CryptoError, State); prepare it there
// with derivedKeyOfAsync.
QByteArray derivedKeyOf(const EncryptionConfig &config);
QFuture<QByteArray> derivedKeyOfAsync(const EncryptionConfig &config);

// The name-cipher key and tweak: the stored override, else bytes 32-63 / 64-79 of the material.
QByteArray nameKey(const EncryptionConfig &config);
QByteArray nameTweak(const EncryptionConfig &config);

// The content data key as the content cipher takes it: rcloneDataKey, else the first 32 bytes of
// the stored rcloneDerivedKey. Never derives; a profile with neither fails (CryptoError, State).
QByteArray dataKeyOf(const EncryptionConfig &config);

// What setting a password writes into a profile: encryptionKey and rcloneDerivedKey.
struct EncryptionPasswordFields
{
    QString encryptionKey;
    QByteArray rcloneDerivedKey;
};

// Derives the fields for a new password on the thread pool. The password is taken as typed; an
// empty one is refused (it would give all-zero keys): the future fails with CryptoError (Argument).
QFuture<EncryptionPasswordFields> encryptionPasswordFields(const QString &password);

} // namespace halvane
