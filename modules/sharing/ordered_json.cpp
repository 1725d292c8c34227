#include "sharing/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace halvane {

QByteArray compactJson(const QJsonValue &value)
{
    // A one-item array is the simplest document that holds any value.
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray jsonArrayOf(const QList<QByteArray> &items)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += items[i];
    }
    return out + ']';
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    return insertRaw(key, compactJson(value));
}

OrderedJsonObject &OrderedJsonObject::insertRaw(const QString &key, const QByteArray &json)
{
    m_members.append({ key, json });
    return *this;
}

bool OrderedJsonObject::contains(const QString &key) const
{
    for (const auto &member : m_members) {
        if (member.first == key)
            return true;
    }
    return false;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i)
            out += ',';
        out += compactJson(m_members[i].first) + ':' + m_members[i].second;
    }
    return out + '}';
}

} // namespace halvane
