/*
 * Turns a route pattern with ":name" placeholders into one anchored regular expression, then
 * matches whole paths against it and returns the decoded values by name.
 */
#include "shell/route_pattern.h"

#include <QUrl>

namespace halvane {

RoutePattern::RoutePattern(const QString &pattern)
    : m_text(pattern)
{
    static const QRegularExpression parameter(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)(\\(([^)]*)\\))?"));
    QString expression = QStringLiteral("^");
    qsizetype last = 0;
    auto it = parameter.globalMatch(pattern);
    while (it.hasNext()) {
        const auto m = it.next();
        expression += QRegularExpression::escape(pattern.mid(last, m.capturedStart() - last));
        m_names << m.captured(1);
        // ":id" becomes "([^/]+)", one segment, while ":key(.*)" uses its own expression and may
        // span several.
        expression += QLatin1Char('(') + (m.hasCaptured(3) ? m.captured(3) : QStringLiteral("[^/]+"))
            + QLatin1Char(')');
        last = m.capturedEnd();
    }
    expression += QRegularExpression::escape(pattern.mid(last)) + QLatin1Char('$');
    m_regex = QRegularExpression(expression);
}

std::optional<QMap<QString, QString>> RoutePattern::match(const QString &path) const
{
    const auto m = m_regex.match(path);
    if (!m.hasMatch())
        return std::nullopt;
    QMap<QString, QString> parameters;
    // Group 0 is the whole match, so name i belongs to group i + 1. Decoding comes after matching,
    // so "%2F" doesn't split a segment.
    for (int i = 0; i < m_names.size(); ++i)
        parameters.insert(m_names[i], QUrl::fromPercentEncoding(m.captured(i + 1).toUtf8()));
    return parameters;
}

} // namespace halvane
