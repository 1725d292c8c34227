// Measures the bridge by hand: the round trip of "rc/noop" and the listing of a folder of many
// files, beside the same listing by `rclone lsjson`.
//
//   rclone_bench [--calls N] [--files N]
//
// Runs its own daemon over a temporary configuration; nothing of the user's is touched.
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/operations/rclone_listing.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace halvane;

namespace {

// Counted in nanoseconds to keep the fraction; whole milliseconds would show a short call as 0.
double millisecondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

// Times the daemon's start, the small calls, one large listing and its sorting, then the
// command-line tool on the same folder. The steps run one after another, so none competes with the
// next for the machine.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("calls"), QStringLiteral("rc/noop round trips"), QStringLiteral("N"),
        QStringLiteral("2000") });
    parser.addOption({ QStringLiteral("files"), QStringLiteral("files in the listed folder"),
        QStringLiteral("N"), QStringLiteral("10000") });
    parser.process(app);
    const int calls = parser.value(QStringLiteral("calls")).toInt();
    const int files = parser.value(QStringLiteral("files")).toInt();

    // Holds the configuration, the cache and the listed files, and is removed with its contents
    // when main returns.
    QTemporaryDir work;
    if (!work.isValid())
        return 2;
    RcloneDaemonSettings settings;
    settings.configPath = work.filePath(QStringLiteral("rclone.conf"));
    settings.cacheDir = work.filePath(QStringLiteral("cache"));
    // Has to come before the first call below, which starts the daemon.
    RcloneDaemon::instance().setSettings(settings);

    try {
        RcloneBridge &bridge = getRcloneBridge();
        QElapsedTimer timer;
        timer.start();
        // Timed apart so that the start doesn't weigh on the average of the calls that follow.
        callRcloneRpc(bridge, QStringLiteral("rc/noop"));
        std::printf("first call (daemon start): %.1f ms\n", millisecondsSince(timer));

        timer.restart();
        for (int i = 0; i < calls; ++i)
            callRcloneRpc(bridge, QStringLiteral("rc/noop"));
        const double total = millisecondsSince(timer);
        // With 2000 calls in 500 ms this prints 0.250 ms per call and 4000 calls/s.
        std::printf("rc/noop: %d calls, %.3f ms per call, %.0f calls/s\n", calls, total / calls,
            calls / total * 1000);

        const QString folder = work.filePath(QStringLiteral("many"));
        QDir().mkpath(folder);
        // Making the files is not timed. Each one is closed at the end of its turn, so its byte is
        // written before the listing starts.
        for (int i = 0; i < files; ++i) {
            QFile file(QStringLiteral("%1/file-%2.txt").arg(folder).arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
                return 2;
        }

        timer.restart();
        const RcloneDirectoryListing listing = readRcloneDirectory(bridge, false, folder);
        const double bridgeTime = millisecondsSince(timer);
        // A short listing would look faster than it is, so a wrong count ends the run before any
        // listing time is printed.
        if (listing.entries.size() != files) {
            std::fprintf(stderr, "listed %lld of %d files\n", qlonglong(listing.entries.size()), files);
            return 1;
        }
        timer.restart();
        const QList<RcloneListEntry> sorted = sortRcloneListing(listing);
        const double sortTime = millisecondsSince(timer);

        QProcess cli;
        timer.restart();
        // This time includes starting the rclone process, while the bridge uses a daemon that is
        // already running.
        cli.start(QStringLiteral("rclone"),
            { QStringLiteral("--config"), settings.configPath, QStringLiteral("lsjson"), folder });
        // Two minutes, as the default wait of 30 seconds could cut off a very large folder.
        cli.waitForFinished(120000);
        const double cliTime = millisecondsSince(timer);
        if (cli.exitCode() != 0)
            return 1;

        std::printf("listing %d files: bridge %.1f ms (+ %.1f ms sorting), rclone lsjson %.1f ms\n", files,
            bridgeTime, sortTime, cliTime);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    // Stopped while the temporary directory still exists, because the daemon's configuration and
    // cache paths lie in it.
    RcloneDaemon::instance().stop();
    return 0;
}
