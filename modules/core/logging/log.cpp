/*
 * Converts a stored log row into a local date-time, a map and a single line of text.
 */
#include "core/logging/log.h"

namespace halvane {

QDateTime Log::createdAt() const
{
    return QDateTime::fromMSecsSinceEpoch(createdAtMs).toLocalTime();
}

QVariantMap Log::toMap() const
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("message"), message },
        { QStringLiteral("level"), level },
        { QStringLiteral("createdAtMs"), createdAtMs },
        { QStringLiteral("context1"), context1 },
        { QStringLiteral("context2"), context2 },
    };
}

QString Log::toString() const
{
    // One arg call fills all six places at once, so a "%1" inside the message stays as it is
    // instead of being replaced by a later value.
    return QStringLiteral("Log(id: %1, message: %2, level: %3, createdAtMs: %4, context1: %5, context2: %6)")
        .arg(QString::number(id), message, level, QString::number(createdAtMs), context1, context2);
}

} // namespace halvane
