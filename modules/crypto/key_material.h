#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace halvane {

// 80 bytes of rclone "crypt" key material: data key, name key, name tweak.
inline constexpr qsizetype kKeyMaterialSize = 80;
inline constexpr qsizetype kDataKeySize = 32;
inline constexpr qsizetype kNameKeySize = 32;
inline constexpr qsizetype kNameTweakSize = 16;

// The fixed salt of the rclone crypt layout (used when no second password is set).
QByteArray defaultCryptSalt();

// scrypt (N = 16384, r = 8, p = 1) of the password bytes over the default salt; an empty password
// gives 80 zero bytes. Blocks for tens of milliseconds and takes 16 MiB: call it on a worker, or
// use KeyMaterialCache::derive.
QByteArray deriveRcloneKeyMaterial(QByteArrayView passwordBytes);

// scrypt itself, for the derivation and its test vectors.
QByteArray scrypt(
    QByteArrayView password, QByteArrayView salt, quint64 n, quint64 r, quint64 p, qsizetype length);

// Bytes 0 to 31 of the key material.
QByteArray contentDataKey(QByteArrayView keyMaterial);

} // namespace halvane
