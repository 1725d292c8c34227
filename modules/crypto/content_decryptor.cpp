#include "crypto/content_decryptor.h"

#include "crypto/crypto_error.h"

#include "core/logging/logger.h"

#include <sodium.h>

namespace halvane {

ContentDecryptor::ContentDecryptor(
    std::optional<QByteArray> dataKey, std::optional<QByteArray> wrappedKeyOverride, QString objectKey)
    : m_dataKey(std::move(dataKey))
    , m_wrappedKeyOverride(std::move(wrappedKeyOverride))
    , m_objectKey(std::move(objectKey))
{ }

// Older plain uploads stay readable under an encrypted profile, but a damaged or substituted
// object must not pass silently: it is named in the log (the logger redacts as always).
void ContentDecryptor::passThroughPlain()
{
    m_stage = Stage::Plain;
    m_format = ContentFormat::Plain;
    if (m_dataKey)
        Logger::get(QLatin1String(kInstanceLoggerName))
            .warning(QStringLiteral("Object of an encrypted profile has no encryption header, read as plain: ")
                + (m_objectKey.isEmpty() ? QStringLiteral("(unnamed)") : m_objectKey));
}

ContentDecryptor ContentDecryptor::forRange(
    bool isV2, QByteArrayView contentKey, QByteArrayView baseNonce, quint64 firstChunk)
{
    ContentDecryptor decryptor(std::nullopt);
    decryptor.m_stream = ContentCipherStream::forRange(isV2, contentKey, baseNonce, firstChunk);
    decryptor.m_stage = Stage::Cipher;
    decryptor.m_format = isV2 ? ContentFormat::V2 : ContentFormat::V1;
    decryptor.m_checkDigest = false;
    return decryptor;
}

void ContentDecryptor::startCipher()
{
    if (!m_dataKey)
        throw CryptoError(CryptoError::Kind::State,
            QStringLiteral("The object is encrypted but the profile has no encryption password"));
    const bool isV2 = m_format == ContentFormat::V2;
    m_stream
        = ContentCipherStream::forReading(m_header, *m_dataKey, isV2 ? m_wrappedKeyOverride : std::nullopt);
    m_stage = Stage::Cipher;
    m_header.clear();
}

void ContentDecryptor::push(QByteArrayView data, QByteArray &out)
{
    if (m_finished)
        throw CryptoError(
            CryptoError::Kind::State, QStringLiteral("The decrypted object is already finished"));
    if (m_stage == Stage::Header) {
        // Decide only on whole information, however the bytes are split into slices: first the
        // 8 magic bytes, then the whole header.
        const auto takeUpTo = [&](qsizetype size) {
            const qsizetype take = std::min(std::max<qsizetype>(size - m_header.size(), 0), data.size());
            m_header.append(data.first(take));
            data = data.sliced(take);
            return m_header.size() >= size;
        };
        if (!takeUpTo(kMagicSize))
            return;
        m_format = detectContentFormat(m_header);
        if (m_format == ContentFormat::Plain) {
            passThroughPlain();
            out.append(m_header);
            m_header.clear();
        } else {
            if (!takeUpTo(contentHeaderSize(m_format == ContentFormat::V2)))
                return;
            startCipher();
        }
    }
    if (m_stage == Stage::Plain) {
        out.append(data);
        return;
    }
    const qsizetype at = out.size();
    m_stream->decryptContentChunks(data, false, out);
    if (m_checkDigest && m_stream->isV2())
        m_md5.addData(QByteArrayView(out).sliced(at));
}

void ContentDecryptor::finish(QByteArray &out, bool atObjectEnd)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_stage == Stage::Header) {
        // Too short to hold a magic: an ordinary small file. A magic without its whole header:
        // an encrypted object cut short.
        if (m_header.size() >= kMagicSize)
            throw CryptoError(
                CryptoError::Kind::Truncated, QStringLiteral("The encrypted object is truncated"));
        passThroughPlain();
        out.append(m_header);
        m_header.clear();
        return;
    }
    if (m_stage == Stage::Plain)
        return;

    if (!atObjectEnd) {
        m_stream->decryptRangeEnd(out);
        return;
    }
    const qsizetype at = out.size();
    m_stream->decryptContentChunks({}, true, out);
    if (!m_stream->isV2())
        return;
    if (m_checkDigest)
        m_md5.addData(QByteArrayView(out).sliced(at));
    // The footer seal sits at the counter after the last chunk: a cut at any chunk boundary, or
    // stray bytes after one, fails here instead of reading as a shorter object.
    const QByteArray digest = m_stream->openContentFooter(m_stream->takeDecryptInput());
    if (m_checkDigest) {
        const QByteArray actual = m_md5.result();
        if (sodium_memcmp(actual.constData(), digest.constData(), 16) != 0)
            throw CryptoError(CryptoError::Kind::Authentication,
                QStringLiteral("The decrypted content does not match its checksum"));
    }
}

QByteArray ContentDecryptor::push(QByteArrayView data)
{
    QByteArray out;
    push(data, out);
    return out;
}

QByteArray ContentDecryptor::finish(bool atObjectEnd)
{
    QByteArray out;
    finish(out, atObjectEnd);
    return out;
}

} // namespace halvane
