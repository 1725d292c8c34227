/*
 * Turns intervals and dates into the English texts of the sync screens, and removes an rclone
 * bisync lock file after checking where it really lies. The functions are independent and keep no
 * state between calls.
 */
#include "sync/sync_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

namespace halvane {

QString humanizeInterval(std::chrono::seconds interval)
{
    struct Unit
    {
        double seconds;
        const char *name;
    };
    static const Unit units[] = { { 365.25 * 86400, "year" }, { 30.4375 * 86400, "month" },
        { 7 * 86400, "week" }, { 86400, "day" }, { 3600, "hour" }, { 60, "minute" }, { 1, "second" } };
    double left = double(interval.count());
    QStringList parts;
    for (const Unit &unit : units) {
        // Larger units come first and each takes its whole count: 5400 s give 1 hour and leave
        // 1800 s, which give 30 minutes. 30 days are below the 30.4375-day month and become "4
        // weeks, 2 days". A zero or negative interval yields no part.
        const qint64 count = qint64(left / unit.seconds);
        if (count <= 0)
            continue;
        left -= double(count) * unit.seconds;
        parts.append(
            QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(unit.name)).arg(count == 1 ? "" : "s"));
    }
    return parts.isEmpty() ? QStringLiteral("0 seconds") : parts.join(QStringLiteral(", "));
}

QString syncRelativeTime(const QDateTime &when, const QDateTime &now)
{
    const qint64 seconds = now.secsTo(when);
    const qint64 magnitude = qAbs(seconds);
    if (magnitude < 60)
        return QStringLiteral("just now");
    struct Unit
    {
        qint64 size;
        const char *name;
    };
    static const Unit units[] = { { 365 * 86400, "year" }, { 30 * 86400, "month" }, { 86400, "day" },
        { 3600, "hour" }, { 60, "minute" } };
    for (const Unit &unit : units) {
        if (magnitude >= unit.size) {
            // Only the largest fitting unit is named and the rest is cut off: 7199 s read as "1
            // hour", 45 days as "1 month".
            const qint64 count = magnitude / unit.size;
            const QString amount = QStringLiteral("%1 %2%3")
                                       .arg(count)
                                       .arg(QLatin1String(unit.name))
                                       .arg(count == 1 ? "" : "s");
            return seconds > 0 ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
        }
    }
    return QStringLiteral("just now");
}

QString syncDateText(const QDateTime &when)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(when.toLocalTime(), QStringLiteral("MMM dd yyyy HH:mm"));
}

std::optional<QString> deleteBisyncLockFile(const QString &path, const QString &rcloneCacheDir)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; isSymLink() sends such a link to the
    // refusal below instead of reporting it as already gone.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    const QString lockFolder = QDir(rcloneCacheDir).canonicalPath() + QStringLiteral("/bisync/");
    const QString canonical = info.canonicalFilePath();
    // An empty cache folder would make QDir mean the current directory, so it is refused. The
    // canonical path has links and ".." resolved before the prefix test, and a "/" in the
    // remainder means a subfolder: "x/a.lck" is refused, "a.lck" passes.
    if (rcloneCacheDir.isEmpty() || info.isSymLink() || !info.isFile()
        || !path.endsWith(QLatin1String(".lck")) || canonical.isEmpty() || !canonical.startsWith(lockFolder)
        || canonical.mid(lockFolder.size()).contains(QLatin1Char('/')))
        return QStringLiteral("Not a lock file of rclone's two-way sync: ") + path;
    QFile file(canonical);
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}

} // namespace halvane
