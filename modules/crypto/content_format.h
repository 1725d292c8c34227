#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace halvane {

// The encrypted object format. V1 is rclone crypt's, byte for byte: "RCLONE\0\0", a 24-byte
// nonce, then chunks of up to 64 KiB sealed with crypto_secretbox_easy (16-byte tag first).
// V2: "RCLONE\0\1", a 23-byte nonce, a 40-byte wrapped content key, 01 00 00 00, the chunks,
// then a 33-byte footer (hash kind 01 and the sealed MD5 of the plaintext).
inline constexpr qsizetype kMagicSize = 8;
inline constexpr qsizetype contentHeaderSizeV1 = 32;
inline constexpr qsizetype contentHeaderSizeV2 = 75;
inline constexpr qsizetype kNonceSizeV1 = 24;
inline constexpr qsizetype kNonceSizeV2 = 23;
inline constexpr qsizetype kWrappedKeySize = 40;
inline constexpr qsizetype kContentKeySize = 32;
inline constexpr qsizetype kChunkPlainSize = 65536;
inline constexpr qsizetype kChunkTagSize = 16;
inline constexpr qsizetype kChunkSealedSize = kChunkPlainSize + kChunkTagSize;
inline constexpr qsizetype kFooterSize = 33;
inline constexpr unsigned char kFooterHashMd5 = 0x01;

QByteArrayView contentMagicV1();
QByteArrayView contentMagicV2();

enum class ContentFormat { Plain, V1, V2 };

// The format that bytes (at least the first 8 of an object) begin with; Plain when neither magic.
ContentFormat detectContentFormat(QByteArrayView bytes);

inline qsizetype contentHeaderSize(bool isV2)
{
    return isV2 ? contentHeaderSizeV2 : contentHeaderSizeV1;
}

// n + header + 16 per started chunk (+ 33 in V2). Throws CryptoError (Argument) for n < 0.
qint64 encryptedSizeFromPlain(qint64 n, bool isV2);

// The reverse. Sizes no encrypted object can have (shorter than header and footer, or a last
// chunk of 16 bytes or fewer) throw CryptoError (Format).
qint64 plainSizeFromEncrypted(qint64 m, bool isV2);

// Adds n to the little-endian number over all bytes of nonce, dropping a carry out of the last.
// Throws CryptoError (Argument) naming "n" when n is negative.
void addToNonce(QByteArray &nonce, qint64 n);
void addToNonce(unsigned char *nonce, qsizetype size, quint64 n);

} // namespace halvane
