#pragma once

#include "crypto/content_cipher_stream.h"
#include "crypto/background_md5.h"

#include <QByteArray>
#include <QByteArrayView>

namespace halvane {

// Push-style encryption of one object: feed plaintext in any slices, collect the encrypted
// object. The header comes first, whole chunks as soon as they are complete, and the last chunk
// (and the V2 footer) on finish. The total is encryptedSizeFromPlain of the bytes fed.
class ContentEncryptor
{
public:
    explicit ContentEncryptor(ContentCipherStream stream);
    // A new object under the profile's data key; V2 picks a random content key.
    static ContentEncryptor create(bool isV2, QByteArrayView dataKey);

    void push(QByteArrayView plain, QByteArray &out);
    void finish(QByteArray &out);

    QByteArray push(QByteArrayView plain);
    QByteArray finish();

    bool isFinished() const { return m_finished; }
    qint64 plainBytes() const { return m_plainBytes; }
    const ContentCipherStream &stream() const { return m_stream; }

private:
    void emitHeader(QByteArray &out);

    ContentCipherStream m_stream;
    BackgroundMd5 m_md5;
    qint64 m_plainBytes = 0;
    bool m_headerDone = false;
    bool m_finished = false;
};

} // namespace halvane
