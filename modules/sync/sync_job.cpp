/*
 * Turns a stored sync task into the arguments of an rclone job and holds the text rules around it.
 * Paths are cut into remote and path, the user's filter text becomes ordered rclone rules, and the
 * task's mode decides which options are set. Other functions turn failure text into user messages,
 * find a leftover lock file in a task's error, format delays, and tell whether a changed remote
 * entry concerns a task.
 */
#include "sync/sync_job.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace halvane {

bool isLocalSyncPath(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

// A local "/home/a" gives remote "/" and path "home/a"; "drive:a:b" gives "drive" and "a:b". Text
// with neither a leading slash nor a colon throws SyncPathError.
SyncPathParts splitSyncPath(const QString &path)
{
    if (isLocalSyncPath(path))
        return SyncPathParts { QStringLiteral("/"), path.mid(1) };
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (colon < 0)
        throw SyncPathError(("Not a remote path (no \":\"): " + path).toStdString());
    // Everything after the first ":" is the path, colons and all.
    return SyncPathParts { path.left(colon), path.mid(colon + 1) };
}

// Unlike splitSyncPath this does not throw: a path without a colon gives an empty string. A local
// path comes back whole, with its leading slash.
QString syncPathPart(const QString &path)
{
    if (isLocalSyncPath(path))
        return path;
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : path.mid(colon + 1);
}

// Turns gitignore-like lines into rclone filter rules, where the first matching rule wins. Plain
// lines exclude, "+" and "-" lines keep their meaning and place, and "!" lines include.
QStringList syncFilterRules(const std::optional<QString> &fileFilter)
{
    if (!fileFilter)
        return {};
    QStringList includes;
    QStringList rules;
    // The two-character break comes first in the pattern so that it counts as one line end.
    const QStringList lines = fileFilter->split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &raw : lines) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('+')))
            rules.append(QStringLiteral("+ ") + line.mid(1).trimmed());
        else if (line.startsWith(QLatin1Char('-')))
            rules.append(QStringLiteral("- ") + line.mid(1).trimmed());
        else if (line.startsWith(QLatin1Char('!')))
            includes.append(QStringLiteral("+ ") + line.mid(1).trimmed());
        else if (line.endsWith(QLatin1Char('/')))
            // A gitignore folder line excludes what the folder holds, at any depth.
            rules.append(QStringLiteral("- ") + line + QStringLiteral("**"));
        else
            rules.append(QStringLiteral("- ") + line);
    }
    // The "!" includes must come before the excludes, or an earlier exclude would win: "*.tmp"
    // followed by "!keep.tmp" gives "+ keep.tmp", then "- *.tmp".
    return includes + rules;
}

bool syncFilterDeletesExcluded(const std::optional<QString> &fileFilter)
{
    if (!fileFilter)
        return false;
    // Trimming also removes the carriage return that a Windows line end leaves after this split.
    // The directive must fill the whole line to count.
    for (const QString &line : fileFilter->split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String(kDeleteExcludedDirective))
            return true;
    }
    return false;
}

// Removes each existing directive line before adding at most one at the end, so repeated calls
// don't pile up copies.
QString withDeleteExcludedDirective(const QString &fileFilter, bool deleteExcluded)
{
    QStringList lines = fileFilter.split(QLatin1Char('\n'));
    lines.removeIf(
        [](const QString &line) { return line.trimmed() == QLatin1String(kDeleteExcludedDirective); });
    // Trailing blank lines go too, whether or not the directive is added, so it directly follows
    // the last rule.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (deleteExcluded)
        lines.append(QString::fromLatin1(kDeleteExcludedDirective));
    return lines.join(QLatin1Char('\n'));
}

SyncJobArguments syncJobArguments(const SyncTask &task)
{
    // Both splits come first, so a malformed path throws before any argument is built.
    const SyncPathParts source = splitSyncPath(task.sourceRemote);
    const SyncPathParts destination = splitSyncPath(task.dstRemote);
    SyncJobArguments args;
    args.twoWay = task.mode == SyncModeRclone::bisync;
    args.srcRemote = source.remote;
    args.srcPath = source.path;
    args.dstRemote = destination.remote;
    args.dstPath = destination.path;
    args.group = syncTaskKey(task);
    const QStringList rules = syncFilterRules(task.fileFilter);
    // Without rules the filter stays unset, and the directive to delete excluded files has no
    // effect on its own.
    if (!rules.isEmpty()) {
        QJsonObject filter { { QStringLiteral("FilterRule"), QJsonArray::fromStringList(rules) } };
        // Deleting what a filter excludes is asked for explicitly, never implied by the rules.
        if (!args.twoWay && syncFilterDeletesExcluded(task.fileFilter))
            filter.insert(QStringLiteral("DeleteExcluded"), true);
        args.filter = filter;
    }
    if (args.twoWay) {
        // A two-way run is either a resync or resilient, not both; an unset request counts as no
        // resync.
        args.resync = task.resyncRequested.value_or(false);
        args.resilient = !args.resync;
        // The limit is passed on as stored, even if unset. Only the one-way sync mode below falls
        // back to kDefaultMaxDelete, while copy and move get no limit here.
        args.maxDeletePercent = task.bisyncMaxDelete;
    } else {
        args.operationType = enumToName(operationTypeForMode(task.mode));
        if (task.mode == SyncModeRclone::sync)
            args.maxDeletePercent = task.bisyncMaxDelete.value_or(kDefaultMaxDelete);
    }
    return args;
}

bool isSyncCancelText(const QString &failureText)
{
    // A substring match, so the cancel text is still found when other text surrounds it.
    return failureText.contains(QLatin1String(kSyncCancelText));
}

QString syncFailureMessage(const QString &failureText, bool deleteSkipped)
{
    // The flag outranks the text, and the texts are tried in order. A failure that matches none is
    // returned unchanged.
    if (deleteSkipped)
        return QStringLiteral("Not deleting files as there were IO errors. Please try restarting app, if "
                              "problem persists contact support.");
    if (failureText.contains(QLatin1String("bisync aborted")))
        return QStringLiteral("Two-way sync failed. Try retrying using 'Force resync' button. Contact "
                              "support for more information.");
    if (failureText.contains(QLatin1String("didn't find section in config file")))
        return QStringLiteral("Missing sync config, please setup profile again or click: 'Rclone remote' in "
                              "the 'Account settings'.");
    return failureText;
}

QString syncDescription(const SyncTask &task)
{
    if (task.mode == SyncModeRclone::bisync)
        return QStringLiteral("two-way sync between ") + task.sourceRemote + QStringLiteral(" and ")
            + task.dstRemote;
    return enumToName(task.mode) + QStringLiteral(" from ") + task.sourceRemote + QStringLiteral(" to ")
        + task.dstRemote;
}

std::optional<QString> bisyncLockFilePath(const SyncTask &task)
{
    // Only a two-way task with a stored error can name a lock file.
    if (task.mode != SyncModeRclone::bisync || !task.error)
        return std::nullopt;
    // Newer rclone suggests a "deletefile" command; ours names the file it found.
    static const QRegularExpression pattern(
        QStringLiteral("(?:rclone deletefile \"|prior lock file found: )(.+?[.]lck)"));
    // The capture is lazy and ends at the first ".lck", so "prior lock file found: /c/a.lck" gives
    // "/c/a.lck" without anything after it.
    const QRegularExpressionMatch match = pattern.match(*task.error);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Hours are neither padded nor wrapped into days: 3725 seconds give "1:02:05.000000" and 90000
// give "25:00:00.000000".
QString formatSyncDelay(std::chrono::seconds delay)
{
    const qint64 total = delay.count();
    return QStringLiteral("%1:%2:%3.000000")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

} // namespace halvane

namespace halvane {

namespace {

// Removes slashes at both ends only, so "/a/b//" becomes "a/b" and "/" becomes empty. This lets
// paths written with and without outer slashes compare equal.
QString trimSlashes(QString path)
{
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool onRemote(const QString &taskPath, const QString &remote)
{
    if (isLocalSyncPath(taskPath) || remote.isEmpty())
        return false;
    const qsizetype colon = taskPath.indexOf(QLatin1Char(':'));
    // The whole name before the first colon must match, so "drive2:x" is not on "drive".
    return colon >= 0 && taskPath.left(colon) == remote;
}

bool holdsPath(const QString &part, const QString &entryPath)
{
    const QString folder = trimSlashes(part);
    // An empty folder means the root of the remote, which holds every entry.
    if (folder.isEmpty())
        return true;
    const QString path = trimSlashes(entryPath);
    // The added slash keeps the match to whole folder names: "photos" holds "photos/a.jpg" but not
    // "photos2/a.jpg".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool isSyncTaskAffectedByEntry(
    const SyncTask &task, const QString &profileRemote, const QString &entryPath, bool onlyMirroring)
{
    // Copy and move tasks are left out when the caller asks only about mirroring tasks, which
    // leaves sync and bisync to be checked.
    if (onlyMirroring && (task.mode == SyncModeRclone::copy || task.mode == SyncModeRclone::move))
        return false;
    QString remote = profileRemote;
    // The profile's remote may be given as "drive:" or "drive"; onRemote compares names without
    // the colon.
    if (remote.endsWith(QLatin1Char(':')))
        remote.chop(1);
    if (onRemote(task.sourceRemote, remote))
        return holdsPath(syncPathPart(task.sourceRemote), entryPath);
    // The destination matters only for a two-way task, where changes there are carried back to the
    // source.
    if (task.mode == SyncModeRclone::bisync && onRemote(task.dstRemote, remote))
        return holdsPath(syncPathPart(task.dstRemote), entryPath);
    return false;
}

} // namespace halvane
