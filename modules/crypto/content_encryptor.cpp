/*
 * Turns plaintext slices into one encrypted object, appended piece by piece to the caller's
 * buffer. Header, sealed chunks and, in V2, a footer come out in that order. In V2 each push also
 * feeds the MD5, and finish seals that digest into the footer.
 */
#include "crypto/content_encryptor.h"

#include "crypto/crypto_error.h"

namespace halvane {

ContentEncryptor::ContentEncryptor(ContentCipherStream stream)
    : m_stream(std::move(stream))
{ }

ContentEncryptor ContentEncryptor::create(bool isV2, QByteArrayView dataKey)
{
    return ContentEncryptor(ContentCipherStream::forWriting(isV2, dataKey));
}

void ContentEncryptor::emitHeader(QByteArray &out)
{
    // Both push and finish come through here first, so a call after finish throws before it
    // appends anything.
    if (m_finished)
        throw CryptoError(
            CryptoError::Kind::State, QStringLiteral("The encrypted object is already finished"));
    if (!m_headerDone) {
        out.append(m_stream.contentHeader());
        m_headerDone = true;
    }
}

void ContentEncryptor::push(QByteArrayView plain, QByteArray &out)
{
    emitHeader(out);
    if (m_stream.isV2())
        m_md5.addData(plain);
    m_plainBytes += plain.size();
    m_stream.encryptContentChunks(plain, false, out);
}

void ContentEncryptor::finish(QByteArray &out)
{
    emitHeader(out);
    // Empty input with the final flag closes the chunk sequence; the footer has to follow it.
    m_stream.encryptContentChunks({}, true, out);
    if (m_stream.isV2())
        out.append(m_stream.encryptContentFooter(m_md5.result()));
    m_finished = true;
}

QByteArray ContentEncryptor::push(QByteArrayView plain)
{
    QByteArray out;
    push(plain, out);
    return out;
}

QByteArray ContentEncryptor::finish()
{
    QByteArray out;
    finish(out);
    return out;
}

} // namespace halvane
