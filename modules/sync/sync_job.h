#pragma once

#include "sync/sync_task.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace halvane {

// A remote path without a ":" (and not a local absolute path).
class SyncPathError : public std::range_error
{
public:
    using std::range_error::range_error;
};

// An rclone path cut into the remote and the path inside it: a local folder ("/data") gives the
// remote "/" and "data"; "box:docs/a:b" gives "box" and everything after the first ":".
struct SyncPathParts
{
    QString remote;
    QString path;
};
SyncPathParts splitSyncPath(const QString &path);
bool isLocalSyncPath(const QString &path);
// The path part that entry changes are matched against: a local path whole, else after the ":".
QString syncPathPart(const QString &path);

// The filter rules of the typed text, one a line, in order. Lines are trimmed at both ends (inner
// blanks stay: "my file.txt" keeps its blank); blank lines and "#" comments are skipped; "+x" and
// "-x" become "+ x" and "- x"; a gitignore negation "!x" becomes the include rule "+ x", placed
// before the excludes because rclone takes the first matching rule; any other line "- line".
// A trailing "," is dropped.
QStringList syncFilterRules(const std::optional<QString> &fileFilter);
// The comment line by which the user asks one-way jobs to delete excluded files at the
// destination. Older readers skip it as a comment.
inline constexpr char kDeleteExcludedDirective[] = "# halvane: delete-excluded";
bool syncFilterDeletesExcluded(const std::optional<QString> &fileFilter);
// The text with the directive set or removed.
QString withDeleteExcludedDirective(const QString &fileFilter, bool deleteExcluded);

// What one run hands to the rclone worker.
struct SyncJobArguments
{
    bool twoWay = false;
    QString srcRemote;
    QString srcPath;
    QString dstRemote;
    QString dstPath;
    // copy, sync or move (one-way only).
    QString operationType;
    QString group;
    // {"FilterRule": [...]} and, for one-way jobs the user asked it of, "DeleteExcluded": true.
    std::optional<QJsonObject> filter;
    // Two-way: the resync request and its opposite; one-way sync: the percentage guard.
    bool resync = false;
    bool resilient = true;
    std::optional<int> maxDeletePercent;
};
// Throws SyncPathError for a remote path without ":".
SyncJobArguments syncJobArguments(const SyncTask &task);

// The text stored as the task's error for a failed run.
QString syncFailureMessage(const QString &failureText, bool deleteSkipped);
// A stop by the user (its job group was stopped): no failure.
bool isSyncCancelText(const QString &failureText);
inline constexpr char kSyncCancelText[] = "RequestCanceled: request context canceled";
inline constexpr char kMissingLocalFolder[] = "Missing local folder";

// "copy from A to B", "two-way sync between A and B".
QString syncDescription(const SyncTask &task);

// The path of the bisync lock file that rclone names in a two-way task's error, if any.
std::optional<QString> bisyncLockFilePath(const SyncTask &task);

// "0:00:50.000000"
QString formatSyncDelay(std::chrono::seconds delay);

} // namespace halvane

namespace halvane {

// Whether an entry change at `entryPath` on the remote `profileRemote` ("box" or "box:") starts
// the task. Remote names and paths match by whole segments: "gdrive" is not "gdrive2", and the
// path part "docs" holds "docs/a.txt" but not "docs2/a.txt"; an empty path part holds everything.
// The source counts for every mode, the destination for two-way tasks only.
bool isSyncTaskAffectedByEntry(
    const SyncTask &task, const QString &profileRemote, const QString &entryPath, bool onlyMirroring);

} // namespace halvane
