#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace halvane {

// RFC 3394 AES key wrap with the default initial value A6A6A6A6A6A6A6A6. The key-encryption key
// arrives as standard base64 (the data key or a share key); its length selects AES-128/192/256.
// A key of n·8 bytes (n >= 2) wraps to 8 + n·8 bytes.
QByteArray aesKeyWrap(QByteArrayView key, const QString &kekBase64);

// The reverse. A wrong key-encryption key or a damaged input throws CryptoError (Format)
// "Invalid key IV: " followed by the final integrity register as a decimal number.
QByteArray aesKeyUnwrap(const QString &wrappedBase64, const QString &kekBase64);

// The same on raw wrapped bytes, for callers that hold them already.
QByteArray aesKeyUnwrapBytes(QByteArrayView wrapped, const QString &kekBase64);

} // namespace halvane
