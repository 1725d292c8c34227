/*
 * Converts between ISO date texts and a signed 64-bit count of microseconds since the epoch with a
 * UTC flag. Texts with a zone are computed by day arithmetic, texts without one go through
 * QDateTime's local time, and toIsoString takes the matching path back. Splitting a count into
 * parts rounds down, so times before 1970 give the right day and a remainder that is not negative.
 * Malformed or overflowing text gives none.
 */
#include "profiles/iso_date_time.h"

#include <QRegularExpression>

namespace halvane {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;
// The Julian day number of 1970-01-01; subtracting it turns QDate's day count into days since the
// epoch.
constexpr qint64 kJulianDayOfEpoch = 2440588;

// C++ division rounds toward zero, so a remainder with differing signs needs one step down:
// floorDiv(-1, 1000) is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// For a positive b the result lies in 0 to b - 1: floorMod(-1, 1000) is 999.
qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

// Years outside 0 to 9999 get a sign and six digits, a form parse also accepts: 12345 becomes
// "+012345".
QString yearText(int year)
{
    if (year >= 0 && year <= 9999)
        return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    const QString digits = QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + digits;
}

QString two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString three(int value)
{
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

} // namespace

IsoDateTime IsoDateTime::fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc)
{
    IsoDateTime result;
    result.m_micros = micros;
    result.m_isUtc = isUtc;
    return result;
}

// A time spec other than Qt::UTC, a fixed offset included, is marked local; the instant itself is
// kept.
IsoDateTime IsoDateTime::fromDateTime(const QDateTime &dateTime)
{
    return fromMicrosecondsSinceEpoch(dateTime.toMSecsSinceEpoch() * 1000, dateTime.timeSpec() == Qt::UTC);
}

IsoDateTime IsoDateTime::currentUtc()
{
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

std::optional<IsoDateTime> IsoDateTime::parse(const QString &text)
{
    // The dashes are optional, so the year group may first take too much: for "20250301" it tries
    // six digits, then backs off to "2025", leaving "03" and "01". Group 8 is the whole zone, 9 to
    // 11 its sign, hours and minutes.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const int year = match.captured(1).toInt();
    const QDate date(year, match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Digits beyond the microseconds are dropped.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    // Zeros are added on the right before cutting to six digits, so "5" reads as 500000
    // microseconds, not 5.
    const qint64 fractionMicros = fraction.toLongLong();

    const bool hasZone = !match.captured(8).isEmpty();
    if (!hasZone) {
        // QTime holds milliseconds only. For a fraction of .234567 it takes 234, and the other 567
        // microseconds are added after the conversion.
        const QDateTime local(date, QTime(hour, minute, second, int(fractionMicros / 1000)), Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        qint64 micros = 0;
        if (__builtin_mul_overflow(local.toMSecsSinceEpoch(), qint64(1000), &micros)
            || __builtin_add_overflow(micros, fractionMicros % 1000, &micros))
            return std::nullopt;
        return fromMicrosecondsSinceEpoch(micros, false);
    }

    // A six-digit year lies beyond what 64 bits of microseconds hold: no date, not an overflow.
    const qint64 days = date.toJulianDay() - kJulianDayOfEpoch;
    qint64 micros = 0;
    if (__builtin_mul_overflow(days, kMicrosPerDay, &micros)
        || __builtin_add_overflow(micros,
            (qint64(hour) * 3600 + minute * 60 + second) * kMicrosPerSecond + fractionMicros, &micros))
        return std::nullopt;
    if (!match.captured(9).isEmpty()) {
        const int offsetHours = match.captured(10).toInt();
        const int offsetMinutes = match.captured(11).isEmpty() ? 0 : match.captured(11).toInt();
        if (offsetMinutes > 59)
            return std::nullopt;
        const qint64 offset = (qint64(offsetHours) * 3600 + offsetMinutes * 60) * kMicrosPerSecond;
        // A positive offset means the clock is ahead of UTC, so it is subtracted: 12:00+01:00
        // becomes 11:00 UTC.
        if (__builtin_add_overflow(micros, match.captured(9) == QLatin1String("-") ? offset : -offset, &micros))
            return std::nullopt;
    }
    return fromMicrosecondsSinceEpoch(micros, true);
}

QString IsoDateTime::toIsoString() const
{
    QDate date;
    QTime time;
    if (m_isUtc) {
        date = QDate::fromJulianDay(floorDiv(m_micros, kMicrosPerDay) + kJulianDayOfEpoch);
        time = QTime::fromMSecsSinceStartOfDay(int(floorMod(m_micros, kMicrosPerDay) / 1000));
    } else {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(floorDiv(m_micros, 1000), Qt::LocalTime);
        date = local.date();
        time = local.time();
    }
    // Rounding down here matches the date and time above: -1 microsecond gives
    // 1969-12-31T23:59:59.999 followed by 999.
    const int micros = int(floorMod(m_micros, 1000));
    QString text = yearText(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-')
        + two(date.day()) + QLatin1Char('T') + two(time.hour()) + QLatin1Char(':') + two(time.minute())
        + QLatin1Char(':') + two(time.second()) + QLatin1Char('.') + three(time.msec());
    if (micros != 0)
        text += three(micros);
    if (m_isUtc)
        text += QLatin1Char('Z');
    return text;
}

// Drops the microseconds below a millisecond, rounding toward the earlier time.
QDateTime IsoDateTime::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_micros, 1000), m_isUtc ? Qt::UTC : Qt::LocalTime);
}

} // namespace halvane
