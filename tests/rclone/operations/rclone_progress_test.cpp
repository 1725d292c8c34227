// Statistics of a slowed copy reach the matching queue item, and stopping the copy's group (or
// the transfer by name) stops it.
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/operations/rclone_operations.h"
#include "rclone/operations/rclone_progress_poll.h"
#include "rclone/operations/rclone_progress_target.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone_test_remotes.h"
#include "recording_progress_target.h"
#include "support/local_http_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace halvane;
using namespace halvane::test;

namespace {

constexpr qint64 kRate = 256 * 1024;
constexpr qsizetype kSize = 1536 * 1024; // six seconds at that rate

using Queue = RecordingProgressTarget;

// Serves two files of equal size at a limited rate, so that a copy lasts long enough to be
// measured and stopped halfway. The server and the remote are shared by both tests.
class RcloneProgressTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The server has to exist before the remote is configured, because its address goes into
        // the remote's url parameter.
        server = new LocalHttpServer({ kRate, {}, {} });
        server->addFile(QStringLiteral("big.bin"), QByteArray(kSize, 'x'));
        server->addFile(QStringLiteral("other.bin"), QByteArray(kSize, 'y'));
        rcloneConfigCreate(getRcloneBridge(), QStringLiteral("slow"), QStringLiteral("http"),
            QJsonObject { { QStringLiteral("url"), server->url() } });
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static inline LocalHttpServer *server = nullptr;
};

} // namespace

TEST_F(RcloneProgressTest, StatisticsReachTheMatchingItemAndStoppingTheGroupStopsTheCopy)
{
    const QString target = makeTempDir(QStringLiteral("slow")) + QStringLiteral("/big.bin");
    QElapsedTimer clock;
    clock.start();
    // The copy blocks until it ends, so it runs in a worker and leaves this thread free to run the
    // event loop that the timer needs.
    auto copy = runInRcloneWorker([target] {
        return rcloneCopyRemoteFileToLocal(getRcloneBridge(), QStringLiteral("slow"),
            QStringLiteral("big.bin"), target, QStringLiteral("group-big"));
    });

    // Two items carry the name of the running copy and one does not. Progress has to reach i2, the
    // first match, and leave i1 and i3 untouched.
    Queue queue;
    queue.pending = { { QStringLiteral("i1"), QStringLiteral("other.bin"), QStringLiteral("b0") },
        { QStringLiteral("i2"), QStringLiteral("big.bin"), QStringLiteral("b1") },
        { QStringLiteral("i3"), QStringLiteral("big.bin"), QStringLiteral("b2") } };
    RcloneProgressTimer timer(&queue);
    QSignalSpy polled(&timer, &RcloneProgressTimer::polled);
    timer.start();
    timer.start(); // a second start leaves one timer running
    EXPECT_TRUE(timer.isActive());

    // Waiting this way runs the event loop, so the timer can poll. The limit of five seconds is
    // shorter than the six the copy needs, so progress must arrive while the copy is still
    // running.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return queue.progress.value(QStringLiteral("i2")) > 0 && queue.speed.value_or(0) > 0; }, 5000));
    EXPECT_FALSE(queue.progress.contains(QStringLiteral("i1")));
    EXPECT_FALSE(queue.progress.contains(QStringLiteral("i3")));
    EXPECT_LT(queue.progress.value(QStringLiteral("i2")), kSize);
    EXPECT_TRUE(queue.batchActivity.contains(QStringLiteral("b1")));
    EXPECT_TRUE(polled.size() >= 1 && polled.last().at(0).toBool());

    // The group name is the one given to the copy, which ties the stop to that transfer.
    runInRcloneWorker([] {
        return rcloneStopGroup(getRcloneBridge(), QStringLiteral("group-big"));
    }).waitForFinished();
    EXPECT_THROW(copy.waitForFinished(), RcloneError);
    EXPECT_LT(clock.elapsed(), 5000) << "the copy ran to its end instead of stopping";
    // A missing file has size 0, so this holds whether the stopped copy left a partial file or
    // none.
    EXPECT_LT(QFileInfo(target).size(), kSize);

    // With nothing running the poll clears the speed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue.speed.has_value(); }, 5000));
    EXPECT_FALSE(polled.last().at(0).toBool());
    timer.stop();
}

TEST_F(RcloneProgressTest, DownloadReportsItsGroupsBytesAndStopsByName)
{
    const QString target = makeTempDir(QStringLiteral("slow")) + QStringLiteral("/other.bin");
    // Atomic because the callback may run on another thread while this one waits for the value to
    // rise.
    std::atomic<qint64> reported { 0 };
    auto download = rcloneDownloadFile(QStringLiteral("slow"), QStringLiteral("other.bin"), target,
        QStringLiteral("group-other"), [&](qint64 bytes) { reported = bytes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported > 0; }, 5000));
    EXPECT_LT(reported.load(), kSize);

    // The file name alone identifies the transfer here; the group name is not passed.
    runInRcloneWorker([] {
        stopRcloneTransferByName(getRcloneBridge(), QStringLiteral("other.bin"));
    }).waitForFinished();
    EXPECT_THROW(download.waitForFinished(), RcloneError);
}
