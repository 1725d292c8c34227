/*
 * Percent-encodes and decodes the pieces of S3 URLs. The encoders share encodeBytes and differ in
 * which characters they keep and in how they write a space, so they are not interchangeable: paths
 * keep many delimiters, signature text keeps unreserved characters alone, and query values use "+"
 * for a space. decodeQuery splits a finished query back into decoded pairs.
 */
#include "s3/requests/s3_uri_encoding.h"

namespace halvane {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

template <typename Keep> QByteArray encodeBytes(const QByteArray &utf8, Keep keep, bool spaceAsPlus = false)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // A starting size only; text in which each byte is escaped needs three times its length and
    // makes the array grow.
    out.reserve(utf8.size() * 3 / 2 + 8);
    for (const char c : utf8) {
        if (keep(c)) {
            out.append(c);
        } else if (spaceAsPlus && c == ' ') {
            out.append('+');
        } else {
            // A plain char may be negative from 0x80 up and would index outside the table. "é" is
            // 0xC3 0xA9 and gives "%C3%A9".
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        }
    }
    return out;
}

// Each "/"-separated segment encoded, the separators kept.
QByteArray encodeEachSegment(const QString &text, QByteArray (*encode)(const QString &))
{
    // Empty parts survive the split, so "a//b/" keeps its double and its trailing slash, which
    // belong to the key.
    const QStringList segments = text.split(QLatin1Char('/'));
    QByteArray out;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            out.append('/');
        out.append(encode(segments[i]));
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray percentEncode(const QByteArray &utf8, QByteArrayView alsoKeep)
{
    return encodeBytes(utf8, [alsoKeep](char c) { return isUnreserved(c) || alsoKeep.contains(c); });
}

QByteArray encodePathSegment(const QString &segment)
{
    // "/" is not kept, so within a single segment it becomes "%2F"; encodeKeyPath splits first to
    // preserve separators.
    return percentEncode(segment.toUtf8(), "!$&'()*+,;=:@");
}

QByteArray encodeKeyPath(const QString &key)
{
    return encodeEachSegment(key, encodePathSegment);
}

QByteArray encodeQueryComponent(const QString &value)
{
    // "a b+c" becomes "a+b%2Bc", so a real plus stays distinct from a space.
    return encodeBytes(value.toUtf8(), isUnreserved, true);
}

QByteArray sigV4Encode(const QByteArray &utf8)
{
    // A space becomes "%20" here, as SigV4 requires, and not "+".
    return encodeBytes(utf8, isUnreserved);
}

QByteArray encodeUriComponent(const QString &value)
{
    // Keeps the same characters as JavaScript's encodeURIComponent.
    return percentEncode(value.toUtf8(), "!*'()");
}

QByteArray encodeCopySource(const QString &source)
{
    // Services split the source at its first "/" before or after decoding; a raw "/" suits both.
    return encodeEachSegment(source, encodeUriComponent);
}

QByteArray encodeQuery(const S3Query &query)
{
    QByteArray out;
    for (const auto &[name, value] : query) {
        if (!out.isEmpty())
            out.append('&');
        // Names are written as they are and must need no encoding. An absent value gives
        // "location", an empty one "location=".
        out.append(name.toUtf8());
        if (value) {
            out.append('=');
            out.append(encodeQueryComponent(*value));
        }
    }
    return out;
}

QByteArray percentDecode(const QByteArray &text, bool plusIsSpace)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "%41" gives 4 × 16 + 1 = 65, "A". An incomplete or non-hex escape such as "%4" or "%zz"
        // is copied unchanged.
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    return out;
}

QList<QPair<QByteArray, QByteArray>> decodeQuery(const QByteArray &queryText)
{
    QList<QPair<QByteArray, QByteArray>> out;
    if (queryText.isEmpty())
        return out;
    for (const QByteArray &pair : queryText.split('&')) {
        if (pair.isEmpty())
            continue;
        // Splitting at the first "=" and before decoding keeps "a=b=c" as "a" and "b=c", and an
        // escaped "%3D" never acts as a separator. Both "a" and "a=" yield an empty value.
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.append({ percentDecode(name, true), percentDecode(value, true) });
    }
    return out;
}

} // namespace halvane
