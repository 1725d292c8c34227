/*
 * Converts bytes to and from base64 text and offers two small helpers for prefixes and trailing
 * characters. Both decoders run the same shape check before any decoding; the lenient one first
 * rewrites its input into standard padded form.
 */
#include "crypto/encodings.h"

#include "crypto/crypto_error.h"

namespace halvane {

namespace {

bool isStandardChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

// Whole groups of four, padding only at the end and at most two of it.
bool isCanonicalShape(const QString &text)
{
    if (text.size() % 4 != 0)
        return false;
    qsizetype pad = 0;
    // Counting stops at two, so a third "=" is tested as a data character and refused: "A==="
    // fails.
    while (pad < 2 && pad < text.size() && text.at(text.size() - 1 - pad) == u'=')
        ++pad;
    for (qsizetype i = 0; i < text.size() - pad; ++i) {
        if (!isStandardChar(text.at(i)))
            return false;
    }
    return true;
}

QByteArray decodeCanonical(const QString &text)
{
    // Qt's decoder skips characters outside the alphabet by default, so the shape check has to
    // come first.
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64Encoding);
}

} // namespace

QString base64UrlEncode(QByteArrayView bytes)
{
    return QString::fromLatin1(
        QByteArray(bytes.data(), bytes.size()).toBase64(QByteArray::Base64UrlEncoding));
}

QByteArray decodeBase64Strict(const QString &text)
{
    if (!isCanonicalShape(text))
        throw CryptoError(CryptoError::Kind::Format, QStringLiteral("Invalid base64 text"));
    return decodeCanonical(text);
}

bool decodeBase64Lenient(const QString &text, QByteArray &out)
{
    QString normal = text;
    // Maps the URL alphabet to the standard one; the padding is then dropped and rebuilt, so "-_8"
    // becomes "+/8=".
    normal.replace(u'-', u'+').replace(u'_', u'/');
    while (normal.endsWith(u'='))
        normal.chop(1);
    // One character past a group of four can never be base64.
    if (normal.size() % 4 == 1)
        return false;
    while (normal.size() % 4 != 0)
        normal.append(u'=');
    if (!isCanonicalShape(normal))
        return false;
    // out is written on success alone; a false return leaves it untouched.
    out = decodeCanonical(normal);
    return true;
}

bool listEquals(QByteArrayView bytes, QByteArrayView prefix)
{
    // The size test must come first, since first() may not be asked for more bytes than the view
    // holds.
    return bytes.size() >= prefix.size() && bytes.first(prefix.size()) == prefix;
}

QString stripTrailingChars(const QString &text, const QString &chars)
{
    qsizetype end = text.size();
    while (end > 0 && chars.contains(text.at(end - 1)))
        --end;
    return text.left(end);
}

} // namespace halvane
