#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvane {

// A point in time with microseconds, remembering whether it was given in UTC or local time.
// Stored profile fields keep the exact text they were read from (QDateTime alone would drop
// the microseconds and the round trip would change the stored value).
class IsoDateTime
{
public:
    IsoDateTime() = default;
    static IsoDateTime fromMicrosecondsSinceEpoch(qint64 micros, bool isUtc);
    // Milliseconds of the QDateTime; its time spec decides UTC or local.
    static IsoDateTime fromDateTime(const QDateTime &dateTime);
    static IsoDateTime currentUtc();

    // "2025-03-01", optionally followed by "T" or a space and "HH", "HH:MM", "HH:MM:SS" with an
    // optional fraction, optionally followed by "Z" or an offset ("+01:00", "+0100", "+01").
    // A text with a zone is UTC; one without is local time. None when the text does not parse.
    static std::optional<IsoDateTime> parse(const QString &text);

    // Date, "T", time with milliseconds, the microseconds only when not zero, "Z" when UTC.
    QString toIsoString() const;

    qint64 microsecondsSinceEpoch() const { return m_micros; }
    bool isUtc() const { return m_isUtc; }
    QDateTime toDateTime() const;

    bool operator==(const IsoDateTime &other) const = default;
    bool isBefore(const IsoDateTime &other) const { return m_micros < other.m_micros; }

private:
    qint64 m_micros = 0;
    bool m_isUtc = true;
};

} // namespace halvane
