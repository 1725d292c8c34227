#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace halvane {

// One row of the "logs" table as read back.
struct Log
{
    qint64 id = 0;
    QString message;
    QString level;
    qint64 createdAtMs = 0;
    QString context1;
    QString context2;

    // Local date-time of createdAtMs.
    QDateTime createdAt() const;
    // Keys "id", "message", "level", "createdAtMs", "context1", "context2".
    QVariantMap toMap() const;
    // "Log(id: 1, message: …, level: …, createdAtMs: …, context1: …, context2: …)"
    QString toString() const;
};

} // namespace halvane
