/*
 * Produces an encrypted object on demand, as a caller pulls bytes into buffers of any size. The
 * staging buffer starts out holding the header; read drains it, then asks nextChunk for up to 64
 * KiB of plaintext, seals that, and at the end of the source stages the V2 footer. Plaintext comes
 * either from a callback, through a reused chunk buffer, or from a byte array already in memory.
 * The first error ends the reader for good.
 */
#include "crypto/encrypting_reader.h"

#include "crypto/crypto_error.h"

#include <QIODevice>

#include <cstring>

namespace halvane {

EncryptingReader::EncryptingReader(ContentCipherStream stream, Source source, qint64 plainSize)
    : m_stream(std::move(stream))
    , m_source(std::move(source))
    , m_plainSize(plainSize)
    , m_plain(kChunkPlainSize, Qt::Uninitialized)
    , m_staged(m_stream.contentHeader())
{ }

// The size is read before plain is moved from because m_plainSize is declared ahead of m_plain;
// likewise m_stream must stay declared before m_staged, which is built from it.
EncryptingReader::EncryptingReader(ContentCipherStream stream, QByteArray plain)
    : m_stream(std::move(stream))
    , m_plainSize(plain.size())
    , m_plain(std::move(plain))
    , m_inMemory(true)
    , m_staged(m_stream.contentHeader())
{ }

EncryptingReader::Source EncryptingReader::deviceSource(QIODevice *device)
{
    // The lambda holds a bare pointer, so the device must outlive the source.
    return [device](char *data, qint64 max) -> qint64 {
        qint64 n = device->read(data, max);
        // A sequential device may have nothing buffered yet without being at its end.
        while (n == 0 && device->isSequential() && !device->atEnd() && device->waitForReadyRead(30000))
            n = device->read(data, max);
        return n;
    };
}

EncryptingReader::Source EncryptingReader::bytesSource(QByteArray bytes)
{
    // The read position lives inside the closure, hence mutable; a copy of the source continues
    // from its own position.
    return [bytes = std::move(bytes), pos = qsizetype(0)](char *data, qint64 max) mutable -> qint64 {
        const qsizetype n = std::min<qsizetype>(max, bytes.size() - pos);
        std::memcpy(data, bytes.constData() + pos, size_t(n));
        pos += n;
        return n;
    };
}

qint64 EncryptingReader::encryptedSize() const
{
    return m_plainSize < 0 ? -1 : encryptedSizeFromPlain(m_plainSize, m_stream.isV2());
}

qint64 EncryptingReader::fail(const QString &message)
{
    // The stored message makes later reads return -1, and clearing the staged bytes keeps them
    // from being handed out.
    m_error = message;
    m_done = true;
    m_staged.clear();
    m_stagedPos = 0;
    return -1;
}

bool EncryptingReader::nextChunk(QByteArrayView &chunk)
{
    if (m_inMemory) {
        // A chunk shorter than 64 KiB marks the end. Plaintext of exactly 65536 bytes therefore
        // takes a second call, which yields an empty chunk.
        const qsizetype n = std::min<qsizetype>(kChunkPlainSize, m_plain.size() - m_plainRead);
        chunk = QByteArrayView(m_plain).sliced(m_plainRead, n);
        m_plainRead += n;
        m_sourceDone = n < kChunkPlainSize;
        return true;
    }
    qsizetype filled = 0;
    // Short reads are gathered until the chunk is full, because the format allows a short chunk
    // only at the end.
    while (filled < kChunkPlainSize && !m_sourceDone) {
        const qint64 n = m_source(m_plain.data() + filled, kChunkPlainSize - filled);
        if (n < 0) {
            fail(QStringLiteral("Reading the file to encrypt failed"));
            return false;
        }
        if (n == 0)
            m_sourceDone = true;
        filled += qsizetype(n);
    }
    m_plainRead += filled;
    if (m_plainSize >= 0) {
        // Too many bytes show at once, too few only at the end. With 100 announced and 90
        // delivered, this fails before the last chunk is sealed.
        if (m_plainRead > m_plainSize || (m_sourceDone && m_plainRead != m_plainSize)) {
            fail(QStringLiteral("The file changed size while it was being encrypted"));
            return false;
        }
    }
    chunk = QByteArrayView(m_plain.constData(), filled);
    return true;
}

qint64 EncryptingReader::read(char *data, qint64 max)
{
    if (!m_error.isEmpty())
        return -1;
    qint64 produced = 0;
    while (produced < max) {
        if (m_stagedPos < m_staged.size()) {
            const qsizetype n = qsizetype(std::min<qint64>(max - produced, m_staged.size() - m_stagedPos));
            std::memcpy(data + produced, m_staged.constData() + m_stagedPos, size_t(n));
            m_stagedPos += n;
            produced += n;
            continue;
        }
        // Tested after the staged bytes, so the footer still goes out once m_done is set.
        if (m_done)
            break;
        m_staged.resize(0);
        m_stagedPos = 0;

        QByteArrayView chunk;
        if (!nextChunk(chunk))
            return -1;
        try {
            // Empty input adds no chunk and no tag, which matches the length that encryptedSize
            // gives.
            if (!chunk.isEmpty()) {
                if (m_stream.isV2())
                    m_md5.addData(chunk);
                const qsizetype sealedSize = chunk.size() + kChunkTagSize;
                // Straight into the caller's buffer when it has room; staged otherwise.
                if (max - produced >= sealedSize) {
                    m_stream.sealChunk(chunk, m_sourceDone, data + produced);
                    produced += sealedSize;
                } else {
                    m_staged.resize(sealedSize);
                    m_stream.sealChunk(chunk, m_sourceDone, m_staged.data());
                }
            }
            if (m_sourceDone) {
                // Appended rather than assigned, since the last chunk may be waiting in the same
                // buffer and must go out first.
                if (m_stream.isV2())
                    m_staged.append(m_stream.encryptContentFooter(m_md5.result()));
                m_done = true;
            }
        } catch (const CryptoError &error) {
            // Returns -1 even when this call has already copied bytes into data.
            return fail(error.message());
        }
    }
    return produced;
}

} // namespace halvane
