/*
 * Turns dotted version texts into single integers so that releases can be compared with a plain
 * less-than. A text is split, its parts are parsed strictly, then weighted and summed. An
 * unreadable part or an overflow ends as an empty optional, which passes up through both public
 * functions instead of a guessed answer.
 */
#include "core/update/version_compare.h"

#include <QStringList>

#include <algorithm>

namespace halvane {

namespace {

std::optional<qint64> parseInteger(const QString &part)
{
    const QString text = part.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-'))) {
        negative = text[at] == QLatin1Char('-');
        ++at;
    }
    if (at == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // The builtins report overflow instead of wrapping. Digits are gathered as a positive
        // number, so the negation at the end cannot overflow.
        if (__builtin_mul_overflow(value, qint64(10), &value)
            || __builtin_add_overflow(value, qint64(c.unicode() - '0'), &value))
            return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

std::optional<qint64> versionNumber(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return std::nullopt;
    qint64 numbers[3] = {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto number = parseInteger(parts[i]);
        if (!number)
            return std::nullopt;
        if (i < 3)
            numbers[i] = *number;
    }
    qint64 total = 0;
    qint64 term = 0;
    if (__builtin_mul_overflow(numbers[0], qint64(100000), &term)
        || __builtin_add_overflow(total, term, &total))
        return std::nullopt;
    if (__builtin_mul_overflow(numbers[1], qint64(1000), &term)
        || __builtin_add_overflow(total, term, &total))
        return std::nullopt;
    if (__builtin_add_overflow(total, numbers[2], &total))
        return std::nullopt;
    return total;
}

std::optional<bool> isNewerRelease(const QString &serverVersion, const QString &installedVersion,
    const std::optional<QString> &acknowledgedVersion)
{
    const auto server = versionNumber(serverVersion);
    auto known = versionNumber(installedVersion);
    if (!server || !known)
        return std::nullopt;
    if (acknowledgedVersion) {
        const auto acknowledged = versionNumber(*acknowledgedVersion);
        if (!acknowledged)
            return std::nullopt;
        // With 1.2.3 installed (102003) and 1.3.0 acknowledged (103000), a server at 1.3.0 is not
        // newer, but 1.3.1 (103001) is.
        known = std::max(*known, *acknowledged);
    }
    return *known < *server;
}

} // namespace halvane
