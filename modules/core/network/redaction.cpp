#include "core/network/redaction.h"

#include <QRegularExpression>

#include <array>

namespace halvane {

namespace {

// One left-to-right scan: every character is looked at a bounded number of times, so a line of
// any length costs time in proportion to its length (no backtracking regular expression).

const QString kMask = QStringLiteral("***");

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Names whose values are secrets, compared in lower case without leading dashes.
bool isSecretName(QString name)
{
    while (name.startsWith(u'-'))
        name.remove(0, 1);
    name = name.toLower();
    static const std::array<const char *, 7> parts
        = { "password", "passwd", "secret", "token", "credential", "signature", "obscure" };
    for (const char *part : parts) {
        if (name.contains(QLatin1String(part)))
            return true;
    }
    static const std::array<const char *, 35> names = { "pass", "pass2", "rc-pass", "rc_pass", "pin",
        "applockpin", "authorization", "x-amz-signature", "x-amz-credential", "x-amz-security-token",
        "awsaccesskeyid", "access_key_id", "accesskey", "accesskeyid", "access_key", "secretkey",
        "encryptionkey", "encryption_key", "sharekey", "share_key", "contentkey", "content_key", "api_key",
        "apikey", "auth_session_key", "key2", "applicationkey", "rclonedatakey", "rclonederivedkey",
        "rclonenamekey", "rclonenametweak", "code", "state", "key", "nonce" };
    for (const char *known : names) {
        if (name == QLatin1String(known))
            return true;
    }
    return false;
}

// Passwords and PINs are chosen by people and may hold spaces; keys and tokens never do.
bool mayHoldSeveralWords(const QString &name)
{
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("pass")) || lower.endsWith(QLatin1String("pin"));
}

// "code" and "state" are secrets of an OAuth redirect only: after "=", never after ":".
bool onlyWithEquals(const QString &name)
{
    const QString lower = name.toLower();
    return lower == u"code" || lower == u"state";
}

// "key" and "nonce" are secrets as query values (a stream URL's keys); an object's "key" in a
// JSON or XML text is a name and stays readable.
bool onlyInQuery(const QString &name)
{
    const QString lower = name.toLower();
    return lower == u"key" || lower == u"nonce";
}

bool startsWithAt(const QString &text, qsizetype at, QLatin1String what)
{
    return QStringView(text).mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

class Scanner
{
public:
    explicit Scanner(const QString &text)
        : m_in(text)
    {
        m_out.reserve(text.size());
    }

    QString run()
    {
        bool wordMayStart = true;
        while (m_at < m_in.size()) {
            const QChar c = m_in[m_at];
            if (isNameChar(c) && wordMayStart) {
                word();
                wordMayStart = false;
                continue;
            }
            // A percent-escape ("%26", "%3D") ends a name, so encoded queries read like plain ones.
            if (c == u'%' && m_at + 2 < m_in.size() && isHexDigit(m_in[m_at + 1]) && isHexDigit(m_in[m_at + 2])) {
                m_out += m_in.mid(m_at, 3);
                m_at += 3;
                wordMayStart = true;
                continue;
            }
            wordMayStart = !isNameChar(c);
            if (c == u':' && startsWithAt(m_in, m_at, QLatin1String("://"))) {
                urlAuthority();
                continue;
            }
            if (c == u'#' && m_at < m_linkUrlEnd) {
                m_out += u'#' + kMask;
                m_at = m_linkUrlEnd;
                continue;
            }
            m_out += c;
            ++m_at;
        }
        return m_out;
    }

private:
    // A name and, when it is a secret one followed by a separator, its masked value.
    void word()
    {
        const qsizetype start = m_at;
        qsizetype end = start;
        while (end < m_in.size() && isNameChar(m_in[end]))
            ++end;
        const QString name = m_in.mid(start, end - start);
        m_out += name;
        m_at = end;
        if (name.compare(u"bearer", Qt::CaseInsensitive) == 0 || name.compare(u"basic", Qt::CaseInsensitive) == 0) {
            schemeToken();
            return;
        }
        // A stream URL's path names the stream by its token: "/stream/TOKEN".
        if (name == u"stream" && start > 0 && m_in[start - 1] == u'/' && end < m_in.size()
            && m_in[end] == u'/') {
            m_out += u'/';
            m_at = end + 1;
            if (m_at < m_in.size() && isHexDigit(m_in[m_at]))
                maskUntil([](QChar c) { return !isHexDigit(c); });
            return;
        }
        if (!isSecretName(name))
            return;

        const QChar before = start > 0 ? m_in[start - 1] : QChar();
        const bool inQuery = before == u'?' || before == u'&' || before == u';'
            || (start >= 3 && (startsWithAt(m_in, start - 3, QLatin1String("%26"))
                                  || startsWithAt(m_in, start - 3, QLatin1String("%3F"))));
        qsizetype at = end;
        if (at < m_in.size() && (m_in[at] == u'"' || m_in[at] == u'\'') && (before == m_in[at]))
            ++at;
        while (at < m_in.size() && isSpace(m_in[at]))
            ++at;
        bool encoded = false;
        bool equals = false;
        if (at < m_in.size() && (m_in[at] == u'=' || m_in[at] == u':')) {
            equals = m_in[at] == u'=';
            ++at;
        } else if (startsWithAt(m_in, at, QLatin1String("%3D"))) {
            encoded = equals = true;
            at += 3;
        } else if (name.startsWith(QLatin1String("--")) && at > end && at < m_in.size()) {
            // A command-line option and its value: "--rc-pass P".
            m_out += m_in.mid(end, at - end);
            m_at = at;
            maskUntil([](QChar c) { return isSpace(c) || isLineEnd(c) || c == u'"' || c == u'\''; });
            return;
        } else {
            return;
        }
        if (onlyWithEquals(name) && !equals)
            return;
        if (onlyInQuery(name) && !(equals && (inQuery || encoded)))
            return;
        if (name.compare(u"authorization", Qt::CaseInsensitive) == 0 && !inQuery) {
            m_out += m_in.mid(end, at - end);
            m_at = at;
            while (m_at < m_in.size() && isSpace(m_in[m_at]))
                m_out += m_in[m_at++];
            // A header's value runs to the end of the line, a quoted one (JSON) to its quote.
            if (m_at < m_in.size() && (m_in[m_at] == u'"' || m_in[m_at] == u'\''))
                quotedValue(m_in[m_at]);
            else
                maskUntil([](QChar c) { return isLineEnd(c); });
            return;
        }
        while (!encoded && at < m_in.size() && isSpace(m_in[at]))
            ++at;
        m_out += m_in.mid(end, at - end);
        m_at = at;
        if (at < m_in.size() && (m_in[at] == u'"' || m_in[at] == u'\'')) {
            quotedValue(m_in[at]);
            return;
        }
        if (at < m_in.size() && m_in.mid(at, kMask.size()) == kMask)
            return;
        if (name.startsWith(QLatin1String("--"))) {
            maskUntil([](QChar c) { return isSpace(c) || isLineEnd(c) || c == u'"' || c == u'\''; });
            return;
        }
        if (inQuery || encoded) {
            const QString &in = m_in;
            maskUntil([&in, this](QChar c) {
                return c == u'&' || c == u'#' || c == u'"' || c == u'\'' || isSpace(c) || isLineEnd(c)
                    || (c == u'%' && startsWithAt(in, m_scan, QLatin1String("%26")));
            });
            return;
        }
        // A passphrase in text or INI may hold several words: up to the end of the line or the next
        // field. Keys and tokens are one word, so prose after them ("refresh token: failed to …")
        // stays readable.
        if (mayHoldSeveralWords(name)) {
            maskUntil([](QChar c) { return isLineEnd(c) || c == u',' || c == u'}' || c == u'"' || c == u'&'; });
            return;
        }
        maskUntil([](QChar c) {
            return isSpace(c) || isLineEnd(c) || c == u',' || c == u'}' || c == u'"' || c == u'&' || c == u'\'';
        });
    }

    // "Bearer X" and "Basic X": the next token.
    void schemeToken()
    {
        qsizetype at = m_at;
        while (at < m_in.size() && isSpace(m_in[at]))
            ++at;
        if (at == m_at || at >= m_in.size() || isLineEnd(m_in[at]))
            return;
        m_out += m_in.mid(m_at, at - m_at);
        m_at = at;
        maskUntil([](QChar c) { return isSpace(c) || isLineEnd(c) || c == u',' || c == u'"'; });
    }

    void quotedValue(QChar quote)
    {
        qsizetype at = m_at + 1;
        while (at < m_in.size() && m_in[at] != quote && !isLineEnd(m_in[at]))
            at += (m_in[at] == u'\\' && at + 1 < m_in.size()) ? 2 : 1;
        m_out += quote + kMask;
        if (at < m_in.size() && m_in[at] == quote) {
            m_out += quote;
            ++at;
        }
        m_at = qMin(at, m_in.size());
    }

    template <typename Stop> void maskUntil(Stop stop)
    {
        m_scan = m_at;
        while (m_scan < m_in.size() && !stop(m_in[m_scan]))
            ++m_scan;
        if (m_scan > m_at)
            m_out += kMask;
        m_at = m_scan;
    }

    // "scheme://user:password@host": the password goes; a share link's fragment is marked.
    void urlAuthority()
    {
        m_out += QLatin1String("://");
        qsizetype at = m_at + 3;
        const qsizetype authorityStart = at;
        qsizetype colon = -1;
        while (at < m_in.size()) {
            const QChar c = m_in[at];
            if (c == u'/' || c == u'@' || c == u'?' || c == u'#' || isSpace(c) || isLineEnd(c) || c == u'"'
                || c == u'\'')
                break;
            if (c == u':' && colon < 0)
                colon = at;
            ++at;
        }
        if (at < m_in.size() && m_in[at] == u'@' && colon >= 0) {
            m_out += m_in.mid(authorityStart, colon - authorityStart) + u':' + kMask;
            m_at = at;
        } else {
            m_at = authorityStart;
        }
        // Share links carry their key in the fragment. Each stretch of a URL is scanned once, also
        // when "://" comes again inside it.
        if (m_at < m_urlScannedUntil)
            return;
        qsizetype end = m_at;
        bool linkPath = false;
        while (end < m_in.size() && !isSpace(m_in[end]) && !isLineEnd(m_in[end]) && m_in[end] != u'"'
            && m_in[end] != u'\'' && m_in[end] != u'#') {
            if (m_in[end] == u'/' && (startsWithAt(m_in, end, QLatin1String("/link/"))
                                      || startsWithAt(m_in, end, QLatin1String("/s/"))))
                linkPath = true;
            ++end;
        }
        if (linkPath && end < m_in.size() && m_in[end] == u'#') {
            while (end < m_in.size() && !isSpace(m_in[end]) && !isLineEnd(m_in[end]) && m_in[end] != u'"'
                && m_in[end] != u'\'')
                ++end;
            m_linkUrlEnd = end;
        }
        m_urlScannedUntil = end;
    }

    const QString &m_in;
    QString m_out;
    qsizetype m_at = 0;
    qsizetype m_scan = 0;
    qsizetype m_linkUrlEnd = -1;
    qsizetype m_urlScannedUntil = 0;
};

} // namespace

QString redactSecrets(const QString &text)
{
    if (text.isEmpty())
        return text;
    return Scanner(text).run();
}

QString redactUrl(const QString &url)
{
    const qsizetype cut = url.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut < 0)
        return url;
    return url.left(cut) + QStringLiteral("…");
}

QString redactShareLink(const QString &link)
{
    static const QRegularExpression grant(QStringLiteral("(/(?:s|link)/)[^/?#…]+"));
    QString shown = redactUrl(link);
    shown.replace(grant, QStringLiteral("\\1<redacted>"));
    return shown;
}

} // namespace halvane
