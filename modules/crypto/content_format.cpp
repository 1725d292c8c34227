/*
 * Recognises encrypted objects by their first eight bytes, converts between plaintext and
 * encrypted sizes, and steps a nonce forward by a number. The two size functions are inverses over
 * valid sizes, so a change to the overhead counted in one must be made in the other.
 */
#include "crypto/content_format.h"

#include "crypto/crypto_error.h"
#include "crypto/encodings.h"

namespace halvane {

namespace {

constexpr char kMagicV1[kMagicSize] = { 'R', 'C', 'L', 'O', 'N', 'E', 0, 0 };
constexpr char kMagicV2[kMagicSize] = { 'R', 'C', 'L', 'O', 'N', 'E', 0, 1 };

} // namespace

QByteArrayView contentMagicV1()
{
    return QByteArrayView(kMagicV1, kMagicSize);
}

QByteArrayView contentMagicV2()
{
    return QByteArrayView(kMagicV2, kMagicSize);
}

ContentFormat detectContentFormat(QByteArrayView bytes)
{
    // Fewer than eight bytes match neither magic, so short input counts as Plain.
    if (listEquals(bytes, contentMagicV1()))
        return ContentFormat::V1;
    if (listEquals(bytes, contentMagicV2()))
        return ContentFormat::V2;
    return ContentFormat::Plain;
}

qint64 encryptedSizeFromPlain(qint64 n, bool isV2)
{
    if (n < 0)
        throw CryptoError(
            CryptoError::Kind::Argument, QStringLiteral("Invalid argument (n): must not be negative"));
    // Rounds up: in V1, 65537 bytes make 2 chunks, so 65537 + 32 + 2 * 16 = 65601; 0 bytes make no
    // chunk, just the header.
    const qint64 chunks = (n + kChunkPlainSize - 1) / kChunkPlainSize;
    return n + contentHeaderSize(isV2) + kChunkTagSize * chunks + (isV2 ? kFooterSize : 0);
}

qint64 plainSizeFromEncrypted(qint64 m, bool isV2)
{
    const qint64 body = m - contentHeaderSize(isV2) - (isV2 ? kFooterSize : 0);
    // A remainder of 1 to 16 would be a tag with no plaintext behind it. In V1, 65601 leaves a
    // body of 65569 and a remainder of 17, so 2 chunks and 65537 bytes.
    const qint64 residue = body % kChunkSealedSize;
    if (body < 0 || (residue > 0 && residue <= kChunkTagSize))
        throw CryptoError(CryptoError::Kind::Format,
            QStringLiteral("%1 bytes is not the size of an encrypted object").arg(m));
    const qint64 chunks = (body + kChunkSealedSize - 1) / kChunkSealedSize;
    return body - kChunkTagSize * chunks;
}

void addToNonce(unsigned char *nonce, qsizetype size, quint64 n)
{
    quint64 carry = n;
    for (qsizetype i = 0; i < size && carry != 0; ++i) {
        const quint64 sum = quint64(nonce[i]) + (carry & 0xff);
        nonce[i] = static_cast<unsigned char>(sum);
        // Adding 1 to FF 00 stores 00, carries 1 and ends as 00 01.
        carry = (carry >> 8) + (sum >> 8);
    }
}

void addToNonce(QByteArray &nonce, qint64 n)
{
    if (n < 0)
        throw CryptoError(
            CryptoError::Kind::Argument, QStringLiteral("Invalid argument (n): must not be negative"));
    addToNonce(reinterpret_cast<unsigned char *>(nonce.data()), nonce.size(), quint64(n));
}

} // namespace halvane
