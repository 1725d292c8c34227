#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace halvane {

// A JSON object written with its keys in the order they were added (QJsonObject sorts them),
// for the bodies whose key order is part of the format.
class OrderedJsonObject
{
public:
    OrderedJsonObject &insert(const QString &key, const QJsonValue &value);
    OrderedJsonObject &insertRaw(const QString &key, const QByteArray &json);
    bool contains(const QString &key) const;
    QByteArray toJson() const;

private:
    QList<QPair<QString, QByteArray>> m_members;
};

// Compact JSON of one value.
QByteArray compactJson(const QJsonValue &value);
// "[" + the items joined by "," + "]".
QByteArray jsonArrayOf(const QList<QByteArray> &items);

} // namespace halvane
