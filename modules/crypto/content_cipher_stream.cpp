/*
 * Turns an object's plaintext into a header and a run of authenticated chunks, and back. The
 * static makers set nonce and keys first and build the protected key last; after that, each chunk
 * is sealed or opened under the base nonce plus a running counter. The chunk methods take slices
 * of any length and hold partial chunks between calls, in a separate buffer for each direction.
 * The V2 footer uses the counter left by the last chunk, so the chunks have to be finished before
 * it.
 */
#include "crypto/content_cipher_stream.h"

#include "crypto/aes_key_wrap.h"
#include "crypto/crypto_error.h"
#include "crypto/secret_key.h"
#include "crypto/secure_random.h"
#include "crypto/sodium_runtime.h"

#include <sodium.h>

#include <cstring>

namespace halvane {

namespace {

// makeNonce fills a 24-byte array and the buffer sizes are worked out from the format's own tag
// size, so a libsodium with other sizes must stop the build.
static_assert(crypto_secretbox_NONCEBYTES == 24 && crypto_secretbox_MACBYTES == kChunkTagSize
    && crypto_secretbox_KEYBYTES == kContentKeySize);

constexpr unsigned char kV2Version[4] = { 1, 0, 0, 0 };

CryptoError authenticationError()
{
    return CryptoError(CryptoError::Kind::Authentication, QString::fromLatin1(kSodiumFailureMessage));
}

CryptoError truncatedError()
{
    return CryptoError(CryptoError::Kind::Truncated, QStringLiteral("The encrypted object is truncated"));
}

// aesKeyWrap and aesKeyUnwrapBytes take their key as base64, so the raw bytes are encoded here. In
// V1 nothing is wrapped and only the size check matters.
QString dataKeyBase64(QByteArrayView dataKey)
{
    if (dataKey.size() != kContentKeySize)
        throw CryptoError(CryptoError::Kind::Argument,
            QStringLiteral("Data key must be 32 bytes, is %1").arg(dataKey.size()));
    return QString::fromLatin1(dataKey.toByteArray().toBase64());
}

} // namespace

ContentCipherStream::ContentCipherStream(bool isV2)
    : m_isV2(isV2)
{ }

// Defaulted here and not in the header, because destroying the SecretKey pointer needs the
// complete type.
ContentCipherStream::~ContentCipherStream() = default;
ContentCipherStream::ContentCipherStream(ContentCipherStream &&) noexcept = default;
ContentCipherStream &ContentCipherStream::operator=(ContentCipherStream &&) noexcept = default;

ContentCipherStream ContentCipherStream::forWriting(bool isV2, QByteArrayView dataKey)
{
    const QString kek = dataKeyBase64(dataKey);
    ContentCipherStream stream(isV2);
    stream.setBaseNonce(secureRandomBytes(isV2 ? kNonceSizeV2 : kNonceSizeV1));
    if (isV2) {
        const QByteArray contentKey = secureRandomBytes(kContentKeySize);
        // Wrapping 32 bytes gives 40, the size that setWrappedContentKey demands.
        stream.setWrappedContentKey(aesKeyWrap(contentKey, kek));
        stream.setContentKey(contentKey);
    } else {
        stream.setContentKey(dataKey.toByteArray());
    }
    stream.setBlockSize(int(kChunkPlainSize));
    // Has to follow setContentKey, because the protected key is built from that field and reading
    // it unset throws.
    stream.initContentCipherKey();
    return stream;
}

ContentCipherStream ContentCipherStream::forReading(
    QByteArrayView header, QByteArrayView dataKey, const std::optional<QByteArray> &wrappedKeyOverride)
{
    const ContentFormat format = detectContentFormat(header);
    if (format == ContentFormat::Plain)
        throw CryptoError(
            CryptoError::Kind::Format, QStringLiteral("The object has no encrypted content header"));
    const bool isV2 = format == ContentFormat::V2;
    if (header.size() < contentHeaderSize(isV2))
        throw truncatedError();
    const QString kek = dataKeyBase64(dataKey);
    ContentCipherStream stream(isV2);
    if (isV2) {
        // Bytes 71 to 74 are the format's version word and are not checked.
        stream.setBaseNonce(header.sliced(kMagicSize, kNonceSizeV2).toByteArray());
        // A V2 header is 8 magic bytes, 23 of nonce, 40 of wrapped key and 4 of version, 75 in
        // all, so the wrapped key starts at 8 + 23 = 31.
        const QByteArray wrapped
            = wrappedKeyOverride.value_or(header.sliced(31, kWrappedKeySize).toByteArray());
        stream.setWrappedContentKey(wrapped);
        stream.setContentKey(aesKeyUnwrapBytes(wrapped, kek));
    } else {
        stream.setBaseNonce(header.sliced(kMagicSize, kNonceSizeV1).toByteArray());
        // V1 has no wrapped key to test the data key against, so a wrong one shows only when the
        // first chunk does not open.
        stream.setContentKey(dataKey.toByteArray());
    }
    stream.setBlockSize(int(kChunkPlainSize));
    stream.initContentCipherKey();
    return stream;
}

ContentCipherStream ContentCipherStream::forRange(
    bool isV2, QByteArrayView contentKey, QByteArrayView baseNonce, quint64 firstChunk)
{
    if (contentKey.size() != kContentKeySize)
        throw CryptoError(CryptoError::Kind::Argument,
            QStringLiteral("Content key must be 32 bytes, is %1").arg(contentKey.size()));
    if (baseNonce.size() != (isV2 ? kNonceSizeV2 : kNonceSizeV1))
        throw CryptoError(CryptoError::Kind::Argument,
            QStringLiteral("Base nonce must be %1 bytes, is %2")
                .arg(isV2 ? kNonceSizeV2 : kNonceSizeV1)
                .arg(baseNonce.size()));
    ContentCipherStream stream(isV2);
    stream.setContentKey(contentKey.toByteArray());
    stream.setBaseNonce(baseNonce.toByteArray());
    stream.setBlockSize(int(kChunkPlainSize));
    // The ciphertext passed in must begin exactly at this chunk. With firstChunk 2 in V2 that is
    // byte 75 + 2 · 65552 = 131179 of the object; any other start makes the first chunk fail to
    // authenticate.
    stream.setChunkCounter(firstChunk);
    stream.initContentCipherKey();
    return stream;
}

void ContentCipherStream::setContentKey(const QByteArray &key)
{
    if (key.size() != kContentKeySize)
        throw CryptoError(CryptoError::Kind::Argument,
            QStringLiteral("Content key must be 32 bytes, is %1").arg(key.size()));
    m_contentKey.set(key);
}

void ContentCipherStream::setBaseNonce(const QByteArray &nonce)
{
    const qsizetype expected = m_isV2 ? kNonceSizeV2 : kNonceSizeV1;
    if (nonce.size() != expected)
        throw CryptoError(CryptoError::Kind::Argument,
            QStringLiteral("Base nonce must be %1 bytes, is %2").arg(expected).arg(nonce.size()));
    m_baseNonce.set(nonce);
}

void ContentCipherStream::setWrappedContentKey(const QByteArray &wrapped)
{
    if (wrapped.size() != kWrappedKeySize)
        throw CryptoError(CryptoError::Kind::Format,
            QStringLiteral("Wrapped content key must be 40 bytes, is %1").arg(wrapped.size()));
    m_wrappedContentKey.set(wrapped);
}

void ContentCipherStream::setBlockSize(int size)
{
    // The format has one chunk size; anything else could not be read back.
    if (size != kChunkPlainSize)
        throw CryptoError(
            CryptoError::Kind::Argument, QStringLiteral("Block size must be 65536, is %1").arg(size));
    m_blockSize.set(size);
}

void ContentCipherStream::initContentCipherKey()
{
    if (m_secretKey)
        throw CryptoError(
            CryptoError::Kind::State, QStringLiteral("Field 'secretKey' has already been initialized."));
    m_secretKey = std::make_unique<SecretKey>(contentKey());
}

// Stops sealing and opening with a State error, not a null pointer, when initContentCipherKey has
// not run.
const unsigned char *ContentCipherStream::key() const
{
    if (!m_secretKey)
        throw CryptoError(
            CryptoError::Kind::State, QStringLiteral("Field 'secretKey' has not been initialized."));
    return m_secretKey->data();
}

// Order and sizes have to match the offsets that forReading slices by. V1 ends after its nonce, at
// 8 + 24 = 32 bytes.
QByteArray ContentCipherStream::contentHeader() const
{
    QByteArray header;
    header.reserve(contentHeaderSize(m_isV2));
    header.append(m_isV2 ? contentMagicV2() : contentMagicV1());
    header.append(baseNonce());
    if (m_isV2) {
        header.append(wrappedContentKey());
        header.append(reinterpret_cast<const char *>(kV2Version), sizeof kV2Version);
    }
    return header;
}

// The V2 base nonce has 23 bytes, and the 24th is a flag that sets the short last chunk and the
// footer apart from full chunks. The V1 base fills all 24 bytes, so flag has no effect there.
void ContentCipherStream::makeNonce(quint64 counter, bool flag, unsigned char nonce[24]) const
{
    const QByteArray &base = baseNonce();
    std::memcpy(nonce, base.constData(), size_t(base.size()));
    // The counter is added to a fresh copy of the base, so the nonce of any chunk can be worked
    // out without the ones before it, as ranged reads need.
    addToNonce(nonce, base.size(), counter);
    if (m_isV2)
        nonce[kNonceSizeV2] = flag ? 1 : 0;
}

void ContentCipherStream::sealChunk(QByteArrayView plain, bool lastChunk, char *out)
{
    if (plain.size() > kChunkPlainSize)
        throw CryptoError(CryptoError::Kind::Argument, QStringLiteral("Chunk larger than 65536 bytes"));
    unsigned char nonce[24];
    // A full chunk never gets the flag, even as the last one: encryptContentChunks seals it before
    // it can know whether more bytes follow. openChunk applies the same rule, and the two must
    // stay alike.
    makeNonce(m_chunkCounter, lastChunk && plain.size() < kChunkPlainSize, nonce);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(out),
        reinterpret_cast<const unsigned char *>(plain.data()), quint64(plain.size()), nonce, key());
    // Without this step the next chunk would be sealed with the same key and nonce.
    ++m_chunkCounter;
}

void ContentCipherStream::openChunk(QByteArrayView sealed, bool lastChunk, char *out)
{
    // A chunk always holds at least one byte: a tag alone is never written.
    if (sealed.size() <= kChunkTagSize)
        throw truncatedError();
    if (sealed.size() > kChunkSealedSize)
        throw CryptoError(CryptoError::Kind::Argument, QStringLiteral("Chunk larger than 65552 bytes"));
    unsigned char nonce[24];
    makeNonce(m_chunkCounter, lastChunk && sealed.size() < kChunkSealedSize, nonce);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(out),
            reinterpret_cast<const unsigned char *>(sealed.data()), quint64(sealed.size()), nonce, key())
        != 0)
        throw authenticationError();
    // Not reached when the seal does not open, so the counter then still names the failed chunk.
    ++m_chunkCounter;
}

void ContentCipherStream::encryptContentChunks(QByteArrayView plain, bool final, QByteArray &out)
{
    const auto seal = [&](QByteArrayView chunk, bool last) {
        const qsizetype at = out.size();
        out.resize(at + chunk.size() + kChunkTagSize);
        sealChunk(chunk, last, out.data() + at);
    };
    QByteArrayView rest = plain;
    // Held bytes come first in the stream, so they are completed before new ones are sealed. With
    // 60000 held and 10000 arriving, 5536 fill the chunk and 4464 are held for the next call.
    if (!m_encryptInput.isEmpty()) {
        const qsizetype take = std::min(kChunkPlainSize - m_encryptInput.size(), rest.size());
        m_encryptInput.append(rest.first(take));
        rest = rest.sliced(take);
        if (m_encryptInput.size() == kChunkPlainSize) {
            seal(m_encryptInput, false);
            m_encryptInput.resize(0);
        }
    }
    // If the held chunk is still partial, it has already taken all of rest.
    if (m_encryptInput.isEmpty()) {
        // Whole chunks straight from the caller's bytes; only a partial tail is copied.
        while (rest.size() >= kChunkPlainSize) {
            seal(rest.first(kChunkPlainSize), false);
            rest = rest.sliced(kChunkPlainSize);
        }
        m_encryptInput.append(rest);
    }
    // Nothing is sealed when the content is empty or ends on a chunk boundary, so an empty V2
    // object is just header and footer.
    if (final && !m_encryptInput.isEmpty()) {
        seal(m_encryptInput, true);
        m_encryptInput.resize(0);
    }
}

QByteArray ContentCipherStream::encryptContentFooter(QByteArrayView digest) const
{
    if (digest.size() != 16)
        throw CryptoError(CryptoError::Kind::Argument, QStringLiteral("Footer digest must be 16 bytes"));
    QByteArray footer(kFooterSize, Qt::Uninitialized);
    footer[0] = char(kFooterHashMd5);
    unsigned char nonce[24];
    // After three chunks, numbered 0 to 2, the footer is sealed at counter 3. The chunk count is
    // thus bound into the seal, and this call has to follow the final encryptContentChunks.
    makeNonce(m_chunkCounter, true, nonce);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(footer.data() + 1),
        reinterpret_cast<const unsigned char *>(digest.data()), 16, nonce, key());
    return footer;
}

QByteArray ContentCipherStream::openContentFooter(QByteArrayView footer) const
{
    if (footer.size() != kFooterSize)
        throw truncatedError();
    // The kind byte stands in clear before the sealed digest, so it is checked before anything is
    // opened.
    if (static_cast<unsigned char>(footer[0]) != kFooterHashMd5)
        throw CryptoError(CryptoError::Kind::Format,
            QStringLiteral("Unknown content hash kind %1").arg(static_cast<unsigned char>(footer[0])));
    unsigned char nonce[24];
    makeNonce(m_chunkCounter, true, nonce);
    QByteArray digest(16, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(digest.data()),
            reinterpret_cast<const unsigned char *>(footer.data() + 1), kFooterSize - 1, nonce, key())
        != 0)
        throw authenticationError();
    return digest;
}

void ContentCipherStream::decryptContentChunks(QByteArrayView cipher, bool final, QByteArray &out)
{
    // In V2 a chunk is known to be whole only once the 33 bytes after it have arrived: until
    // then it might be a short last chunk followed by the footer.
    const qsizetype hold = m_isV2 ? kFooterSize : 0;
    const auto open = [&](QByteArrayView chunk, bool last) {
        const qsizetype at = out.size();
        out.resize(at + chunk.size() - kChunkTagSize);
        try {
            openChunk(chunk, last, out.data() + at);
        } catch (...) {
            // Brings out back to its length before this chunk, so the room made for a chunk that
            // did not open is not taken for plaintext.
            out.resize(at);
            throw;
        }
    };
    QByteArrayView rest = cipher;
    while (!m_decryptInput.isEmpty()) {
        // V1 opens a held chunk once 65552 bytes are there, V2 only at 65552 + 33 = 65585.
        if (m_decryptInput.size() + rest.size() < kChunkSealedSize + hold)
            break;
        // In V2 up to 65584 bytes can be held, which is already more than one sealed chunk; then
        // nothing is topped up and the new bytes only prove the chunk whole.
        if (m_decryptInput.size() < kChunkSealedSize) {
            const qsizetype take = kChunkSealedSize - m_decryptInput.size();
            m_decryptInput.append(rest.first(take));
            rest = rest.sliced(take);
        }
        open(QByteArrayView(m_decryptInput).first(kChunkSealedSize), false);
        m_decryptInput.remove(0, kChunkSealedSize);
    }
    // With nothing held, whole chunks are opened straight from the caller's bytes.
    if (m_decryptInput.isEmpty()) {
        while (rest.size() >= kChunkSealedSize + hold) {
            open(rest.first(kChunkSealedSize), false);
            rest = rest.sliced(kChunkSealedSize);
        }
    }
    m_decryptInput.append(rest);
    if (!final)
        return;

    if (m_decryptInput.size() < hold)
        throw truncatedError();
    // With 133 bytes held in V2, 100 are the last chunk, giving 84 bytes of plaintext, and 33 stay
    // for the footer. The loops above leave at most 65551 bytes here, so this chunk is always a
    // short one.
    const qsizetype last = m_decryptInput.size() - hold;
    if (last > 0) {
        open(QByteArrayView(m_decryptInput).first(last), true);
        m_decryptInput.remove(0, last);
    }
}

void ContentCipherStream::decryptRangeEnd(QByteArray &out)
{
    // No footer can follow within such a range, so the 33-byte hold no longer applies. A V2 range
    // of exactly one chunk is opened here, since decryptContentChunks was still waiting for the
    // bytes after it.
    while (m_decryptInput.size() >= kChunkSealedSize) {
        const qsizetype at = out.size();
        out.resize(at + kChunkPlainSize);
        openChunk(QByteArrayView(m_decryptInput).first(kChunkSealedSize), false, out.data() + at);
        m_decryptInput.remove(0, kChunkSealedSize);
    }
    if (!m_decryptInput.isEmpty())
        throw truncatedError();
}

// After a final decryptContentChunks in V2 this returns exactly the 33 footer bytes. The buffer is
// left empty, so a second call returns nothing.
QByteArray ContentCipherStream::takeDecryptInput()
{
    QByteArray held = m_decryptInput;
    m_decryptInput.clear();
    return held;
}

} // namespace halvane
