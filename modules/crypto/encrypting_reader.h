#pragma once

#include "crypto/content_cipher_stream.h"
#include "crypto/background_md5.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace halvane {

// Pull-style encryption for a streamed request body: wraps a plaintext source and yields the
// encrypted object, one chunk of plaintext held at a time. Fits HttpRequest::bodySource.
// Blocking: run it where the source may block (an upload worker).
class EncryptingReader
{
public:
    // Fills up to max bytes and returns the count; 0 at the end; -1 on failure.
    using Source = std::function<qint64(char *data, qint64 max)>;

    // plainSize, when known (>= 0), is checked: a source that yields more or fewer bytes fails the
    // read instead of producing a body of another length than announced.
    EncryptingReader(ContentCipherStream stream, Source source, qint64 plainSize = -1);
    // Plaintext already in memory (thumbnails, manifests): sealed straight from it, no copy.
    EncryptingReader(ContentCipherStream stream, QByteArray plain);

    static Source deviceSource(QIODevice *device);
    static Source bytesSource(QByteArray bytes);

    // Same contract as Source: bytes written, 0 at the end, -1 on failure (see errorString).
    qint64 read(char *data, qint64 max);

    // encryptedSizeFromPlain of plainSize; -1 when it is unknown.
    qint64 encryptedSize() const;
    QString errorString() const { return m_error; }
    const ContentCipherStream &stream() const { return m_stream; }

private:
    qint64 fail(const QString &message);
    bool nextChunk(QByteArrayView &chunk);

    ContentCipherStream m_stream;
    Source m_source;
    qint64 m_plainSize;
    qint64 m_plainRead = 0;
    BackgroundMd5 m_md5;
    QByteArray m_plain; // the source's current chunk, or the whole plaintext in memory
    bool m_inMemory = false;
    QByteArray m_staged; // header, a chunk that did not fit the caller's buffer, the footer
    qsizetype m_stagedPos = 0;
    bool m_sourceDone = false;
    bool m_done = false;
    QString m_error;
};

} // namespace halvane
