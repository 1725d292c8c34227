// Measures sync by hand: one scheduler pass over many tasks of which none is due, and a sync of
// many small files from a local folder to a crypt remote over a local folder through the daemon,
// beside `rclone sync` of the same tree.
//
//   sync_bench [--tasks N] [--files N]
//
// Runs its own daemon over a temporary configuration; nothing of the user's is touched.
#include "core/util/await_future.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "storage/sync_settings_table.h"
#include "sync/sync_job_runner.h"
#include "sync/sync_manager.h"
#include "sync/sync_tasks_model.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>

using namespace halvane;

namespace {

// Reads nanoseconds because elapsed() gives whole milliseconds, too coarse for a short pass. The
// timer keeps running.
double millisecondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("tasks"), QStringLiteral("tasks in the pass"), QStringLiteral("N"),
        QStringLiteral("1000") });
    parser.addOption({ QStringLiteral("files"), QStringLiteral("small files synced"), QStringLiteral("N"),
        QStringLiteral("10000") });
    parser.process(app);
    const int taskCount = parser.value(QStringLiteral("tasks")).toInt();
    const int fileCount = parser.value(QStringLiteral("files")).toInt();
    // Has to come before the rclone process below is started: a child takes its copy of the
    // environment at its start, so a bundle set in the user's shell does not reach it.
    qunsetenv("AWS_CA_BUNDLE");

    // Holds the task table, the configuration, the cache and both trees, and removes them when
    // main ends. Declared ahead of the table and the manager, it is destroyed after them.
    QTemporaryDir work;
    if (!work.isValid())
        return 2;

    // A pass over tasks that all synced a moment ago.
    SyncSettingsTable table = SyncSettingsTable::syncTasks(work.filePath(QStringLiteral("support")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < taskCount; ++i) {
        SyncTask task;
        task.sourceRemote = QStringLiteral("/data/%1").arg(i);
        task.dstRemote = QStringLiteral("box:backup/%1").arg(i);
        task.lastSynced = now;
        task.lastExecuted = now;
        // Waiting for each insert puts the task in the table before the next one, and all of them
        // before the manager is made.
        insertSyncTask(table, task).waitForFinished();
    }
    std::atomic<int> jobs = 0;
    SyncManagerServices services;
    // Stands in for the real job, so a task that did run would be counted and nothing transferred.
    // The counter is captured by reference and must outlive the manager, hence its place above it.
    services.runJob = [&jobs](const SyncJobArguments &) {
        ++jobs;
        return RcloneRpcResult {};
    };
    SyncManager manager(table, nullptr, services);
    QElapsedTimer timer;
    timer.start();
    // The pass has to finish before the time and the run count are read.
    awaitFuture(manager.startSyncScheduleAll());
    std::printf(
        "pass over %d tasks, none due: %.1f ms (%d runs)\n", taskCount, millisecondsSince(timer), int(jobs));

    // The daemon against the command line on the same tree.
    RcloneDaemonSettings settings;
    settings.configPath = work.filePath(QStringLiteral("rclone.conf"));
    settings.cacheDir = work.filePath(QStringLiteral("cache"));
    // Set before the bridge is first asked for, so that the daemon works on the temporary
    // configuration and cache.
    RcloneDaemon::instance().setSettings(settings);
    const QString source = work.filePath(QStringLiteral("source"));
    for (int i = 0; i < fileCount; ++i) {
        // Spreads the files 500 to a folder: file 499 goes to d0, file 500 to d1, and 10000 files
        // fill d0 to d19.
        const QString dir = source + QStringLiteral("/d%1").arg(i / 500);
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/f%1.txt").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(i).repeated(20));
    }
    try {
        RcloneBridge &bridge = getRcloneBridge();
        // Each contender gets its own crypt remote over its own folder. With a shared one, the
        // second sync would find the files already there and have little to copy.
        for (const QString &name : { QStringLiteral("vault"), QStringLiteral("vaultcli") }) {
            QDir().mkpath(work.filePath(name));
            RcloneConfigOptions options;
            // The password is given in plain text, while rclone expects it obscured in its
            // configuration; this option has it converted on the way.
            options.obscure = true;
            rcloneConfigCreate(bridge, name, QStringLiteral("crypt"),
                QJsonObject { { QStringLiteral("remote"), work.filePath(name) },
                    { QStringLiteral("password"), QStringLiteral("bench password") } },
                options);
        }
        SyncTask task;
        task.sourceRemote = source;
        task.dstRemote = QStringLiteral("vault:tree");
        task.mode = SyncModeRclone::sync;
        // Restarted here so that writing the files and creating the remotes stay out of the
        // figure.
        timer.restart();
        runSyncJobBlocking(bridge, syncJobArguments(task));
        std::printf(
            "daemon sync of %d files to crypt(local): %.1f ms\n", fileCount, millisecondsSince(timer));

        // This figure includes starting the rclone process, which the daemon's does not.
        timer.restart();
        QProcess cli;
        cli.start(QStringLiteral("rclone"),
            { QStringLiteral("--config"), settings.configPath, QStringLiteral("sync"), source,
                QStringLiteral("vaultcli:tree") });
        // With -1 the wait has no limit; the default of 30 seconds could cut a large tree short.
        cli.waitForFinished(-1);
        std::printf("rclone sync of the same: %.1f ms (exit %d)\n", millisecondsSince(timer), cli.exitCode());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        // The daemon is stopped on this path as on the normal one, before the temporary directory
        // with its configuration and cache is removed.
        RcloneDaemon::instance().stop();
        return 1;
    }
    RcloneDaemon::instance().stop();
    return 0;
}
