#include "sync/sync_job_runner.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_transfer_job.h"
#include "rclone/remotes/rclone_remote_root.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace halvane {

namespace {

qint64 destinationFileCount(RcloneBridge &bridge, const SyncJobArguments &job)
{
    const RcloneRpcResult size = callRcloneRpc(bridge, QStringLiteral("operations/size"),
        QJsonObject { { QStringLiteral("fs"), rcloneRemoteRoot(job.dstRemote) + job.dstPath } }, false);
    // A destination that does not exist yet holds nothing to delete.
    if (size.error)
        return 0;
    return qint64(size.reply.value(QStringLiteral("count")).toDouble());
}

// How many files the sync would delete, from a dry run of the same job under the same group (so
// that a stop of the task stops it too); the group's statistics are reset afterwards.
qint64 plannedDeletes(RcloneBridge &bridge, const RcloneCommand &command, const QString &group)
{
    (void)callRcloneRpc(bridge, QStringLiteral("core/stats-reset"),
        QJsonObject { { QStringLiteral("group"), group } }, false);
    QJsonObject args = command.args;
    QJsonObject config = args.value(QStringLiteral("_config")).toObject();
    config.insert(QStringLiteral("DryRun"), true);
    args.insert(QStringLiteral("_config"), config);
    const RcloneRpcResult dry = callRcloneRpc(bridge, command.method, args, false);
    raiseRcloneRpcError(dry.error);
    const RcloneRpcResult stats = callRcloneRpc(
        bridge, QStringLiteral("core/stats"), QJsonObject { { QStringLiteral("group"), group } }, true);
    (void)callRcloneRpc(bridge, QStringLiteral("core/stats-reset"),
        QJsonObject { { QStringLiteral("group"), group } }, false);
    return qint64(stats.reply.value(QStringLiteral("deletes")).toDouble());
}

// rclone's name for one side of a two-way run, as its listings are named: the path without its
// outer slashes, with blanks, slashes, colons, '?' and '*' as '_'.
QString bisyncCanonicalPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.startsWith(u'/') || trimmed.startsWith(u'\\'))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\'))
        trimmed.chop(1);
    static const QRegularExpression nonCanonical(QStringLiteral("[\\s\\\\/:?*]"));
    return trimmed.replace(nonCanonical, QStringLiteral("_"));
}

// What rclone calls a side in its listings' names: its backend's name and root (an alias resolves
// to the folder it stands for), a local side by its folder alone.
std::optional<QString> bisyncSideName(RcloneBridge &bridge, const QString &fs)
{
    const RcloneRpcResult info = callRcloneRpc(
        bridge, QStringLiteral("operations/fsinfo"), QJsonObject { { QStringLiteral("fs"), fs } }, false);
    if (info.error)
        return std::nullopt;
    const QString name = info.reply.value(QStringLiteral("Name")).toString();
    const QString root = info.reply.value(QStringLiteral("Root")).toString();
    return name == QLatin1String("local") ? root : name + u':' + root;
}

// A side of a two-way run as the run names it.
QString twoWayPath(const QString &remote, const QString &path)
{
    QString joined = rcloneRemoteRoot(remote) + path;
    if (joined.startsWith(QLatin1String("//")))
        joined.remove(0, 1);
    return joined;
}

// rclone's default work folder of two-way runs (its user cache folder, whatever --cache-dir says).
QString bisyncWorkFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/rclone/bisync");
}

// The paths of the last run's listing of one side; none when there is no listing.
std::optional<QSet<QString>> bisyncListing(const QString &file)
{
    QFile listing(file);
    if (!listing.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression entry(QStringLiteral("^- +\\S+ +\\S+ +\\S+ +\\S+ +\"(.*)\"$"));
    QSet<QString> paths;
    while (!listing.atEnd()) {
        const QString line = QString::fromUtf8(listing.readLine()).trimmed();
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch())
            continue;
        // Quoted as Go quotes: the escaped quote and backslash are what names hold.
        QString path = match.captured(1);
        path.replace(QStringLiteral("\\\""), QStringLiteral("\""))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        paths.insert(path);
    }
    return paths;
}

QSet<QString> currentFiles(RcloneBridge &bridge, const QString &fs, const std::optional<QJsonObject> &filter)
{
    QJsonObject args { { QStringLiteral("fs"), fs }, { QStringLiteral("remote"), QString() },
        { QStringLiteral("opt"),
            QJsonObject { { QStringLiteral("recurse"), true }, { QStringLiteral("filesOnly"), true } } } };
    if (filter)
        args.insert(QStringLiteral("_filter"), *filter);
    const RcloneRpcResult listed = callRcloneRpc(bridge, QStringLiteral("operations/list"), args, false);
    raiseRcloneRpcError(listed.error);
    QSet<QString> paths;
    for (const QJsonValue &item : listed.reply.value(QStringLiteral("list")).toArray())
        paths.insert(item.toObject().value(QStringLiteral("Path")).toString());
    return paths;
}

} // namespace

std::optional<QString> bisyncDeleteGuard(RcloneBridge &bridge, const QString &path1, const QString &path2,
    int percent, const std::optional<QJsonObject> &filter, const QString &workFolder)
{
    const auto name1 = bisyncSideName(bridge, path1);
    const auto name2 = bisyncSideName(bridge, path2);
    if (!name1 || !name2)
        return QStringLiteral("unknown side");
    const QString session = bisyncCanonicalPath(*name1) + QStringLiteral("..") + bisyncCanonicalPath(*name2);
    int side = 0;
    for (const QString &path : { path1, path2 }) {
        ++side;
        const auto before
            = bisyncListing(workFolder + u'/' + session + QStringLiteral(".path%1.lst").arg(side));
        if (!before)
            return QStringLiteral("no listing");
        if (before->isEmpty())
            continue;
        const QSet<QString> now = currentFiles(bridge, path, filter);
        qint64 deleted = 0;
        for (const QString &file : *before)
            deleted += now.contains(file) ? 0 : 1;
        if (deleted > 0 && deleted * 100 > qint64(before->size()) * qBound(0, percent, 100))
            throw RcloneError(QStringLiteral("Two-way sync aborted: too many deletes (%1 of %2 files on "
                                             "Path%3), more than the max delete limit of %4 %.")
                                  .arg(deleted)
                                  .arg(before->size())
                                  .arg(side)
                                  .arg(percent));
    }
    return std::nullopt;
}

qint64 syncMaxDeleteCount(qint64 files, int percent)
{
    return files * qBound(0, percent, 100) / 100;
}

RcloneRpcResult runSyncJobBlocking(RcloneBridge &bridge, const SyncJobArguments &job)
{
    RcloneRpcResult result;
    if (job.twoWay) {
        RcloneBisyncRequest request;
        request.remote1 = job.srcRemote;
        request.path1 = job.srcPath;
        request.remote2 = job.dstRemote;
        request.path2 = job.dstPath;
        request.resync = job.resync;
        request.resilient = job.resilient;
        request.maxDelete = job.maxDeletePercent;
        // rclone 1.60 takes no max delete through its remote control: its two-way runs stop at
        // the first deletion. The limit is checked here against the last run's listings, and a
        // run within it goes forced; without a listing rclone asks for its resync itself.
        if (!job.resync) {
            const int percent = job.maxDeletePercent.value_or(kDefaultMaxDelete);
            const auto unchecked = bisyncDeleteGuard(bridge, twoWayPath(job.srcRemote, job.srcPath),
                twoWayPath(job.dstRemote, job.dstPath), percent, job.filter, bisyncWorkFolder());
            request.force = !unchecked.has_value();
        }
        request.group = job.group;
        request.filter = job.filter;
        result = rcloneBisync(bridge, request);
    } else {
        RcloneCommand command = rcloneTransferCommand(job.srcRemote, job.srcPath, job.dstRemote, job.dstPath,
            job.operationType, true, job.group, job.filter);
        if (job.maxDeletePercent) {
            // rclone's own limit stops only after deleting that many; the dry run refuses first.
            const qint64 files = destinationFileCount(bridge, job);
            const qint64 allowed = syncMaxDeleteCount(files, *job.maxDeletePercent);
            if (files > 0) {
                const qint64 deletes = plannedDeletes(bridge, command, job.group);
                if (deletes > allowed)
                    throw RcloneError(QStringLiteral("Sync aborted: it would delete %1 of %2 files at the "
                                                     "destination, more than the max delete limit of %3 %.")
                                          .arg(deletes)
                                          .arg(files)
                                          .arg(*job.maxDeletePercent));
            }
            QJsonObject config = command.args.value(QStringLiteral("_config")).toObject();
            config.insert(QStringLiteral("MaxDelete"), allowed);
            command.args.insert(QStringLiteral("_config"), config);
        }
        result = callRcloneRpc(bridge, command.method, command.args, false);
    }
    raiseRcloneRpcError(result.error);
    return result;
}

QFuture<RcloneRpcResult> startSyncJob(const SyncJobArguments &job)
{
    return runInRcloneWorker([job] { return runSyncJobBlocking(getRcloneBridge(), job); });
}

} // namespace halvane
