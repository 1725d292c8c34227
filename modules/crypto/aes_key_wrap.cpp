/*
 * Wraps a key under another key and opens it again, by running one 64-bit register and the key's
 * 8-byte blocks through AES for six rounds. Unwrapping takes the same steps in reverse order with
 * the cipher in its decrypt direction, so the register returns to its starting constant when key
 * and data belong together. Nothing is kept between calls.
 */
#include "crypto/aes_key_wrap.h"

#include "crypto/aes_ecb.h"
#include "crypto/crypto_error.h"
#include "crypto/encodings.h"

#include <QtEndian>

#include <cstring>

namespace halvane {

namespace {

constexpr quint64 kDefaultIv = 0xA6A6A6A6A6A6A6A6ULL;

} // namespace

QByteArray aesKeyWrap(QByteArrayView key, const QString &kekBase64)
{
    if (key.size() % 8 != 0 || key.size() < 16)
        throw CryptoError(CryptoError::Kind::Argument,
            QStringLiteral("Key to wrap must be a multiple of 8 bytes and at least 16, is %1")
                .arg(key.size()));
    const AesEcb aes(decodeBase64Strict(kekBase64), AesEcb::Direction::Encrypt);
    const qsizetype n = key.size() / 8;
    QByteArray out(8 + key.size(), Qt::Uninitialized);
    auto *r = reinterpret_cast<unsigned char *>(out.data()) + 8;
    std::memcpy(r, key.data(), size_t(key.size()));

    quint64 a = kDefaultIv;
    unsigned char b[16];
    for (quint64 j = 0; j <= 5; ++j) {
        for (qsizetype i = 1; i <= n; ++i) {
            qToBigEndian(a, b);
            std::memcpy(b + 8, r + 8 * (i - 1), 8);
            aes.apply(b, b, 16);
            // The step number runs from 1 to 6n: a 32-byte key has n = 4, so round 0 uses 1 to 4
            // and round 5 ends at 24. Unwrapping has to XOR the same numbers.
            a = qFromBigEndian<quint64>(b) ^ (quint64(n) * j + quint64(i));
            std::memcpy(r + 8 * (i - 1), b + 8, 8);
        }
    }
    qToBigEndian(a, out.data());
    return out;
}

QByteArray aesKeyUnwrapBytes(QByteArrayView wrapped, const QString &kekBase64)
{
    if (wrapped.size() % 8 != 0 || wrapped.size() < 24)
        throw CryptoError(CryptoError::Kind::Format,
            QStringLiteral("Wrapped key must be a multiple of 8 bytes and at least 24, is %1")
                .arg(wrapped.size()));
    const AesEcb aes(decodeBase64Strict(kekBase64), AesEcb::Direction::Decrypt);
    // A 40-byte input gives n = 4: 8 register bytes, then 32 bytes of key.
    const qsizetype n = wrapped.size() / 8 - 1;
    QByteArray out(wrapped.data() + 8, wrapped.size() - 8);
    auto *r = reinterpret_cast<unsigned char *>(out.data());

    quint64 a = qFromBigEndian<quint64>(wrapped.data());
    unsigned char b[16];
    // j is signed because the loop ends at -1, which an unsigned counter would never reach.
    for (qint64 j = 5; j >= 0; --j) {
        for (qsizetype i = n; i >= 1; --i) {
            // Always all 8 bytes of A, leading zeros included.
            qToBigEndian(a ^ (quint64(n) * quint64(j) + quint64(i)), b);
            std::memcpy(b + 8, r + 8 * (i - 1), 8);
            aes.apply(b, b, 16);
            a = qFromBigEndian<quint64>(b);
            std::memcpy(r + 8 * (i - 1), b + 8, 8);
        }
    }
    if (a != kDefaultIv) {
        out.fill('\0');
        throw CryptoError(CryptoError::Kind::Format, QStringLiteral("Invalid key IV: ") + QString::number(a));
    }
    return out;
}

QByteArray aesKeyUnwrap(const QString &wrappedBase64, const QString &kekBase64)
{
    return aesKeyUnwrapBytes(decodeBase64Strict(wrappedBase64), kekBase64);
}

} // namespace halvane
