/*
 * Keeps the capture before a URL's first ? or #; whitespace, quotes and angle brackets end the
 * match.
 */
#include "media/players/mpv_log_text.h"

#include <QRegularExpression>

namespace halvane {

QString stripUrlQueries(const QString &text)
{
    static const QRegularExpression url(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^\s?#'"<>]*)[?#][^\s'"<>]*)"));
    QString out = text;
    out.replace(url, QStringLiteral("\\1"));
    return out;
}

} // namespace halvane
