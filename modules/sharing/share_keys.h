#pragma once

#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QString>

namespace halvane {

inline constexpr qsizetype kShareKeySize = 32;
inline constexpr qsizetype kShareKeyTweakSize = 16;

// The first 16 bytes of a share key, copied: the name tweak of names encrypted under it.
QByteArray shareKeyTweak(const QByteArray &shareKey);

// A fresh share key from the secure random source.
QByteArray newShareKey();

// The profile's content data key: its stored data key, else the first 32 bytes of its key
// material (derived from the password when not stored, so call it on a worker). A profile
// without encryption fails with SharingError.
QByteArray shareOwnerDataKey(const StorageProfile &profile);

// The profile's 80 bytes of key material (stored, else derived; worker only).
QByteArray profileKeyMaterial(const StorageProfile &profile);

// A 32-byte key wrapped (RFC 3394) under another 32-byte key, and back.
QByteArray wrapKey(const QByteArray &key, const QByteArray &kek);
QByteArray unwrapKey(const QByteArray &wrapped, const QByteArray &kek);

} // namespace halvane
