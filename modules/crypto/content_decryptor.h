#pragma once

#include "crypto/content_cipher_stream.h"
#include "crypto/background_md5.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace halvane {

// Push-style decryption: feed the stored object's bytes in any slices as they arrive, collect
// plaintext. A whole object is recognised by its first bytes: an encrypted header sets up the
// cipher, anything else passes through unchanged. Plaintext is handed out before the object is
// verified to its end, so a caller writing it somewhere must discard it when finish() throws.
class ContentDecryptor
{
public:
    // A whole object from its first byte. dataKey is the profile's data key, or nothing for a
    // profile without a password (an encrypted object then fails). wrappedKeyOverride replaces a
    // V2 header's wrapped content key (a share's content key, wrapped under dataKey). objectKey
    // names the object in the warning logged when an encrypted profile's object has no header.
    explicit ContentDecryptor(std::optional<QByteArray> dataKey,
        std::optional<QByteArray> wrappedKeyOverride = std::nullopt, QString objectKey = {});

    // A ranged read: ciphertext starting at chunk firstChunk, keys known from a probe of the
    // header. The V2 footer seal is checked when the range reaches the object's end; the MD5
    // of the whole plaintext is not, since the range does not cover it.
    static ContentDecryptor forRange(
        bool isV2, QByteArrayView contentKey, QByteArrayView baseNonce, quint64 firstChunk);

    // Throws CryptoError (Authentication, Format, Truncated); after a throw the object is unusable.
    void push(QByteArrayView data, QByteArray &out);
    // Ends the input. atObjectEnd is false for a ranged read that stopped before the object's end.
    // Throws CryptoError when the object is truncated, its last chunk or footer does not open, or
    // (V2, whole objects) the plaintext does not match the footer's MD5.
    void finish(QByteArray &out, bool atObjectEnd = true);

    QByteArray push(QByteArrayView data);
    QByteArray finish(bool atObjectEnd = true);

    // Plain until the header has been recognised as V1 or V2.
    ContentFormat format() const { return m_format; }
    bool isFinished() const { return m_finished; }
    // The cipher state, once an encrypted header has been read.
    const ContentCipherStream *stream() const { return m_stream ? &*m_stream : nullptr; }

private:
    enum class Stage { Header, Plain, Cipher };

    void startCipher();
    void passThroughPlain();

    std::optional<QByteArray> m_dataKey;
    std::optional<QByteArray> m_wrappedKeyOverride;
    QString m_objectKey;
    std::optional<ContentCipherStream> m_stream;
    BackgroundMd5 m_md5;
    QByteArray m_header;
    Stage m_stage = Stage::Header;
    ContentFormat m_format = ContentFormat::Plain;
    bool m_checkDigest = true;
    bool m_finished = false;
};

} // namespace halvane
