#pragma once

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

// One path pattern of the route table: literal segments, ":name" for one segment and
// ":name(regex)" for a parameter with its own expression ("/preview/:path(.*)").
class RoutePattern
{
public:
    explicit RoutePattern(const QString &pattern);

    const QString &text() const { return m_text; }
    const QStringList &parameterNames() const { return m_names; }
    // The percent-decoded path parameters when the whole path matches.
    std::optional<QMap<QString, QString>> match(const QString &path) const;

private:
    QString m_text;
    QStringList m_names;
    QRegularExpression m_regex;
};

} // namespace halvane
