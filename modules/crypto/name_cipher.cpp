/*
 * Encrypts and decrypts object paths one segment at a time, so the folder structure survives. Path
 * calls split at "/" and pass each piece to the segment calls, which do padding, EME and
 * base64url, or the reverse. Encryption throws on a segment it cannot handle, while decryption
 * hands back the input segment, so plain and encrypted names can be mixed in one path. The config
 * functions at the end pick the keys and build a cipher for a single call.
 */
#include "crypto/name_cipher.h"

#include "crypto/aes_ecb.h"
#include "crypto/eme.h"
#include "crypto/encodings.h"
#include "crypto/name_cipher_error.h"

#include <QStringDecoder>
#include <QStringList>

namespace halvane {

namespace {

// Padding adds at least one byte, so 2047 bytes become 2048, which is 128 blocks of 16 and the
// most EME takes.
constexpr qsizetype kMaxSegmentBytes = 2047;

// The same splitting and joining in both directions: leading and trailing "/" runs become one.
template <typename Transform> QString transformPath(const QString &path, Transform &&transform)
{
    const bool leading = path.startsWith(u'/');
    const bool trailing = path.endsWith(u'/');
    // For "//a/b/" the range narrows to "a/b", and one "/" is put back on each side at the end.
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && path.at(begin) == u'/')
        ++begin;
    while (end > begin && path.at(end - 1) == u'/')
        --end;
    QString result;
    // Empty parts are kept, so "a//b" has three segments and the middle one is transformed too.
    for (const QString &segment : path.mid(begin, end - begin).split(u'/')) {
        result += transform(segment);
        result += u'/';
    }
    result = stripTrailingChars(result, QStringLiteral("/"));
    if (leading)
        result.prepend(u'/');
    if (trailing)
        result.append(u'/');
    return result;
}

} // namespace

QByteArray pkcs7Pad16(QByteArrayView bytes)
{
    // The padding is 1 to 16 bytes, each holding the count: 5 bytes get 11 bytes of value 11, and
    // 16 bytes get a whole extra block. Unpadding can thus always read the count from the last
    // byte.
    const int k = 16 - int(bytes.size() % 16);
    QByteArray out = bytes.toByteArray();
    out.append(k, char(k));
    return out;
}

QByteArray pkcs7Unpad16(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() % 16 != 0)
        throw NameCipherError();
    const int b = static_cast<unsigned char>(bytes.back());
    // The count must be checked before it is used as an offset; input of at least 16 bytes then
    // keeps the loop's start in range.
    if (b < 1 || b > 16)
        throw NameCipherError();
    for (qsizetype i = bytes.size() - b; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) != b)
            throw NameCipherError();
    }
    return bytes.first(bytes.size() - b).toByteArray();
}

NameCipher::NameCipher(QByteArrayView nameKey, QByteArrayView tweak)
    : m_tweak(tweak.toByteArray())
{
    if (nameKey.size() != 32)
        throw CryptoError(CryptoError::Kind::Argument,
            QStringLiteral("Name key must be 32 bytes, is %1").arg(nameKey.size()));
    // Checked here rather than per segment, so a bad tweak is never mistaken for a plain name.
    if (tweak.size() != 16)
        throw NameCipherError(
            QStringLiteral("Tweak must be 16 bytes long, is ") + QString::number(tweak.size()));
    m_encrypt = std::make_unique<AesEcb>(nameKey, AesEcb::Direction::Encrypt);
    m_decrypt = std::make_unique<AesEcb>(nameKey, AesEcb::Direction::Decrypt);
}

NameCipher::~NameCipher() = default;

QString NameCipher::encryptSegment(const QString &segment) const
{
    const QByteArray plain = segment.toUtf8();
    // The message gives the block count after padding: 2048 bytes would need 2048 / 16 + 1 = 129.
    if (plain.size() > kMaxSegmentBytes)
        throw NameCipherError(QStringLiteral("EME operates on 1 to 128 block-cipher blocks, you passed ")
            + QString::number(plain.size() / 16 + 1));
    const QByteArray sealed = emeTransform(*m_encrypt, *m_encrypt, m_tweak, pkcs7Pad16(plain));
    return QString::fromLatin1(
        sealed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString NameCipher::decryptSegment(const QString &segment) const
{
    QByteArray sealed;
    if (!decodeBase64Lenient(segment, sealed))
        return segment;
    try {
        // The second engine encrypts in both directions, because EME derives its masks with
        // forward encryption even when decrypting.
        const QByteArray plain = pkcs7Unpad16(emeTransform(*m_decrypt, *m_encrypt, m_tweak, sealed));
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // back for more input. ConvertInitialBom keeps a leading byte order mark as part of the
        // name.
        QStringDecoder utf8(QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // The conversion happens on this assignment, so hasError() means something only after it.
        const QString text = utf8.decode(plain);
        // A decrypted segment must stay one segment: a "/" or NUL inside would change the path.
        if (utf8.hasError() || text.contains(u'/') || text.contains(QChar(0)))
            return segment;
        return text;
    } catch (const NameCipherError &) {
        return segment;
    }
}

QString NameCipher::encryptPath(const QString &path) const
{
    return transformPath(path, [this](const QString &segment) { return encryptSegment(segment); });
}

QString NameCipher::decryptPath(const QString &path) const
{
    return transformPath(path, [this](const QString &segment) { return decryptSegment(segment); });
}

QString encryptPath(const QString &path, QByteArrayView nameKey, QByteArrayView tweak)
{
    // Sets up both AES engines for this one path; for many paths under one key, keep a NameCipher.
    return NameCipher(nameKey, tweak).encryptPath(path);
}

QString decryptPath(const QString &path, QByteArrayView nameKey, QByteArrayView tweak)
{
    return NameCipher(nameKey, tweak).decryptPath(path);
}

QString encryptPathForConfig(const QString &path, const std::optional<EncryptionConfig> &config)
{
    if (!config || !config->filepathEncryptionEnabled)
        return path;
    return encryptPath(path, nameKey(*config), nameTweak(*config));
}

QString decryptPathForConfig(const QString &path, const std::optional<EncryptionConfig> &config)
{
    if (!config || !config->filepathEncryptionEnabled)
        return path;
    return decryptPath(path, nameKey(*config), nameTweak(*config));
}

QString decryptPathForShareId(const QString &shareId, const EncryptionConfig &config)
{
    // Both values are optional in the config and are dereferenced below, so this check must come
    // first.
    if (!config.rcloneNameKey || !config.rcloneNameTweak)
        throw CryptoError(
            CryptoError::Kind::State, QStringLiteral("The share profile has no name key or tweak"));
    return decryptPath(shareId, *config.rcloneNameKey, *config.rcloneNameTweak);
}

} // namespace halvane
