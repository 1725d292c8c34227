#pragma once

#include "crypto/content_format.h"
#include "crypto/set_once.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

namespace halvane {

class SecretKey;

// The cipher state of one object in one direction: counter, keys, nonce and the bytes held back
// between calls. Memory stays bounded by one chunk (plus the 33 footer bytes in V2) whatever
// the object's size. Belongs to one task; not thread-safe. Move-only.
class ContentCipherStream
{
public:
    explicit ContentCipherStream(bool isV2);
    ~ContentCipherStream();
    ContentCipherStream(ContentCipherStream &&) noexcept;
    ContentCipherStream &operator=(ContentCipherStream &&) noexcept;

    // A new object: random base nonce; V1 seals with the data key, V2 with a random content key
    // that the header carries wrapped under the data key.
    static ContentCipherStream forWriting(bool isV2, QByteArrayView dataKey);
    // An object from its header (the first 32 or 75 bytes). In V2 wrappedKeyOverride (a share's
    // content key) replaces the header's wrapped key; it is unwrapped under dataKey.
    static ContentCipherStream forReading(QByteArrayView header, QByteArrayView dataKey,
        const std::optional<QByteArray> &wrappedKeyOverride = std::nullopt);
    // A ranged read whose ciphertext starts at chunk firstChunk, with the keys known already.
    static ContentCipherStream forRange(
        bool isV2, QByteArrayView contentKey, QByteArrayView baseNonce, quint64 firstChunk);

    bool isV2() const { return m_isV2; }
    quint64 chunkCounter() const { return m_chunkCounter; }
    void setChunkCounter(quint64 counter) { m_chunkCounter = counter; }

    // Set-once fields; a second set or a read before the set throws CryptoError (State).
    void setContentKey(const QByteArray &key);
    const QByteArray &contentKey() const { return m_contentKey.get(); }
    void setBaseNonce(const QByteArray &nonce);
    const QByteArray &baseNonce() const { return m_baseNonce.get(); }
    void setWrappedContentKey(const QByteArray &wrapped);
    const QByteArray &wrappedContentKey() const { return m_wrappedContentKey.get(); }
    void setBlockSize(int size);
    int blockSize() const { return m_blockSize.get(); }
    // Makes the protected key from contentKey, once.
    void initContentCipherKey();

    QByteArray contentHeader() const;

    // Seals or opens one chunk at the current counter and advances it. lastChunk marks the
    // final chunk of the object (the V2 flag is set when it is also short). out gets
    // plain + 16 bytes on sealing, sealed - 16 on opening.
    void sealChunk(QByteArrayView plain, bool lastChunk, char *out);
    void openChunk(QByteArrayView sealed, bool lastChunk, char *out);

    // Appends to out the sealed whole chunks of what has arrived; a partial chunk waits for more,
    // and with final it is sealed as the last chunk.
    void encryptContentChunks(QByteArrayView plain, bool final, QByteArray &out);
    // The 33 V2 footer bytes for the plaintext digest, at the current counter (not advanced).
    QByteArray encryptContentFooter(QByteArrayView digest) const;

    // Appends to out the plaintext of every chunk that is certainly whole. With final the rest is
    // opened as the last chunk; in V2 the 33 footer bytes stay held (see takeDecryptInput).
    // Throws CryptoError: Authentication for a seal that does not open, Truncated for an end
    // that no object can have.
    void decryptContentChunks(QByteArrayView cipher, bool final, QByteArray &out);
    // For a ranged read that stops before the object's end: opens the whole chunks still held;
    // a partial one left over means the range was cut (CryptoError, Truncated).
    void decryptRangeEnd(QByteArray &out);
    qsizetype heldDecryptInput() const { return m_decryptInput.size(); }
    QByteArray takeDecryptInput();

    // Opens a 33-byte V2 footer at the current counter; returns the 16-byte MD5.
    QByteArray openContentFooter(QByteArrayView footer) const;

private:
    void makeNonce(quint64 counter, bool flag, unsigned char nonce[24]) const;
    const unsigned char *key() const;

    bool m_isV2;
    quint64 m_chunkCounter = 0;
    SetOnce<QByteArray> m_contentKey { "contentKey" };
    SetOnce<QByteArray> m_baseNonce { "baseNonce" };
    SetOnce<QByteArray> m_wrappedContentKey { "wrappedContentKey" };
    SetOnce<int> m_blockSize { "blockSize" };
    std::unique_ptr<SecretKey> m_secretKey;
    QByteArray m_decryptInput;
    QByteArray m_encryptInput;
};

} // namespace halvane
