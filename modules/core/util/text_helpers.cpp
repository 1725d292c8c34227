/*
 * Small text helpers that return a string and leave their input as it is.
 */
#include "core/util/text_helpers.h"

#include <QRandomGenerator>

namespace halvane {

QString removePrefix(const QString &text, const QString &prefix)
{
    if (prefix.isEmpty() || !text.startsWith(prefix))
        return text;
    // Only one copy goes: "aab" without the prefix "a" gives "ab".
    return text.mid(prefix.size());
}

QString removeSuffix(const QString &text, const QString &suffix)
{
    if (suffix.isEmpty() || !text.endsWith(suffix))
        return text;
    return text.left(text.size() - suffix.size());
}

QString ensureTrailingSlash(const QString &text)
{
    // Only the last character is looked at: "a" becomes "a/", while "a//" stays unchanged.
    if (text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

QString prefixWithProjectWord(const QString &text)
{
    return QStringLiteral("quarn-") + text;
}

QString randomAlphanumeric(int length)
{
    static const QLatin1String alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString result;
    result.reserve(qMax(length, 0));
    // bounded() excludes its upper limit, so the index runs from 0 to 61. A length of zero or less
    // skips the loop and gives an empty text.
    for (int i = 0; i < length; ++i)
        result.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(alphabet.size()))]));
    return result;
}

} // namespace halvane
