// Mounts: the request, the stop at quit on an injected clock, and a real FUSE mount of a local
// remote through the daemon.
#include "core/logging/logger.h"
#include "profiles/profile_identity.h"
#include "rclone/mounts/mount_drive.h"
#include "rclone/mounts/mount_operations.h"
#include "rclone/mounts/mount_request.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone_test_remotes.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Collects the text of the log messages sent while the action runs. The callback writes into a
// local list by reference, so the subscription has to end before that list is returned.
QStringList logged(const std::function<void()> &action)
{
    QStringList lines;
    const int subscription
        = Logger::subscribe([&lines](const LogRecord &record) { lines << record.message; });
    action();
    Logger::unsubscribe(subscription);
    return lines;
}

// Keeps what the mount code tells the user, one list for each kind of notice. The callbacks from
// make() capture this object's address, so it has to stay in place for as long as a mount may
// still report.
struct Notices
{
    QStringList toasts, errors, warnings;
    MountNotices make()
    {
        return { [this](const QString &t) { toasts << t; }, [this](const QString &t) { errors << t; },
            [this](const QString &t) { warnings << t; } };
    }
};

} // namespace

TEST(MountRequest, ArgumentsOfTheMountCall)
{
    MountRequest request;
    request.mountSubject = QStringLiteral("work:");
    request.mountPoint = QStringLiteral("/home/u/Halvane/halvane_work");
    request.volumeName = QStringLiteral("halvane_work");
    request.vfsCacheMode = VFSCacheMode::writes;
    request.useServerTime = true;
    const QJsonObject args = rcloneMountArguments(request);
    // The cache mode goes out as a number inside vfsOpt: writes becomes 2.
    EXPECT_EQ(args.value("vfsOpt").toObject().value("CacheMode").toInt(), 2);
    EXPECT_EQ(args.value("mountOpt").toObject().value("VolumeName"), QStringLiteral("halvane_work"));
    EXPECT_EQ(args.value("_config").toObject(), (QJsonObject { { "UseServerModTime", true } }));
    // An explicit false is treated like no choice at all: the whole _config object is left out,
    // not sent with a false value.
    request.useServerTime = false;
    EXPECT_FALSE(rcloneMountArguments(request).contains(QStringLiteral("_config")));

    // The worker's message round trip, and a cache mode that is no member.
    request.useServerTime.reset();
    // The round trip runs with useServerTime unset, so the check on it below asks whether it is
    // still without a value, not whether it holds false.
    const MountRequest back = MountRequest::fromJson(request.toJson());
    EXPECT_EQ(back.vfsCacheMode, VFSCacheMode::writes);
    EXPECT_EQ(back.mountPoint, request.mountPoint);
    EXPECT_FALSE(back.useServerTime);
    QJsonObject wrong = request.toJson();
    // Only the capital letter differs from the member's name. The parser has to throw here, not
    // fall back to some default mode.
    wrong.insert(QStringLiteral("vfsCacheMode"), QStringLiteral("Writes"));
    EXPECT_THROW(MountRequest::fromJson(wrong), RcloneError);

    // Spaces and brackets drop out of the folder name and the prefix goes in front: "my remote
    // (1)" gives halvane_myremote1.
    EXPECT_EQ(profileMountFolderName(newRcloneRemoteProfile("my remote (1)", "drive")),
        QStringLiteral("halvane_myremote1"));
}

TEST(StopDriveMount, QuitsAfterTwoSecondsWhenTheUnmountHangs)
{
    FakeClock clock;
    // Started but not finished, this promise plays an unmount that hangs. Its future stays pending
    // until the test ends it by hand further down.
    QPromise<void> never;
    never.start();
    QFuture<void> stopped;
    const QStringList lines = logged([&] {
        stopped = stopDriveMount([&never] { return never.future(); }, clock);
        // The limit is checked on both sides: at 1999 ms the stop is still pending, and one more
        // millisecond makes 2000 and finishes it. No event loop runs between the advance and the
        // check, so the timer has to finish the future inside advance().
        clock.advance(std::chrono::milliseconds(1999));
        EXPECT_FALSE(stopped.isFinished());
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(stopped.isFinished());
        // A failure after the limit is no longer reported.
        never.setException(std::make_exception_ptr(RcloneError(QStringLiteral("late"))));
        // Finishing the promise releases the late error to whatever still follows the future. The
        // short wait runs the event loop while the log is still captured, so a message queued for
        // later would be seen too.
        never.finish();
        QTest::qWait(10);
    });
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Failed to stop mount")));
}

TEST(StopDriveMount, AFailureWithinTheLimitIsLogged)
{
    FakeClock clock;
    QFuture<void> stopped;
    const QStringList lines = logged([&] {
        stopped = stopDriveMount(
            [] {
                return QtFuture::makeExceptionalFuture(
                    std::make_exception_ptr(RcloneError(QStringLiteral("boom"))));
            },
            clock);
        // Inside the lambda a failed ASSERT leaves only the lambda, so logged() still unsubscribes
        // and the checks after it still run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.isFinished(); }, 2000));
    });
    EXPECT_TRUE(lines.contains(QStringLiteral("Failed to stop mount: boom")))
        << lines.join('|').toStdString();
    // An unmount that ends early has to take its two-second timer with it, otherwise one would
    // still be pending on the clock.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Prepares a real FUSE mount in a temporary base folder and detaches what a test leaves behind. A
// skip in SetUp passes over the test body, but TearDown still runs, then with an empty list.
class FuseMountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            GTEST_SKIP() << "/dev/fuse is missing: FUSE mounts cannot be tested here";
        if (QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
            GTEST_SKIP() << "fusermount3 is missing: FUSE mounts cannot be tested here";
        // Has to be set before a test asks for mountFolderForProfile(), so that the mount points
        // land in the temporary folder.
        setMountBaseFolder(makeTempDir(QStringLiteral("mounts")));
    }
    // The -z makes the unmount lazy: the mount point is detached at once even if something still
    // holds a file open in it.
    void TearDown() override
    {
        // A failed test must not leave a mount inside the folders the test main removes.
        for (const QString &point : mounted)
            runProcess(QStringLiteral("fusermount3"), { QStringLiteral("-u"), QStringLiteral("-z"), point });
    }
    // Mount points TearDown has to detach. A test adds its point as soon as the mount is under way
    // and clears the list after a proper unmount.
    QStringList mounted;
};

TEST_F(FuseMountTest, MountedRemoteIsListedWrittenAndUnmountedWithoutLoss)
{
    const QString source = makeFolderRemote(QStringLiteral("mount-src"));
    writeFile(source + QStringLiteral("/hello.txt"), "hello");
    const StorageProfile profile
        = newRcloneRemoteProfile(QStringLiteral("mount-src"), QStringLiteral("alias"));
    const QString point = mountFolderForProfile(profile);
    // The hyphen of mount-src is dropped as well, which gives halvane_mountsrc.
    EXPECT_EQ(QFileInfo(point).fileName(), QStringLiteral("halvane_mountsrc"));

    Notices notices;
    QFuture<bool> mounting = mountProfileDrive(profile, VFSCacheMode::writes, false, notices.make());
    // Noted before the result is known, because the ASSERTs below may leave the test while the
    // mount exists.
    mounted << point;
    // qWaitFor keeps this thread's event loop running during the wait, so work queued to this
    // thread can still go on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mounting.isFinished(); }, 20000));
    ASSERT_TRUE(mounting.result()) << notices.errors.join(' ').toStdString();
    EXPECT_EQ(notices.toasts, QStringList { "Drive mounted" });

    const ProcessResult listing = runProcess(QStringLiteral("ls"), { point });
    // The exact comparison also shows that nothing but the source's file appears in the mount.
    EXPECT_EQ(listing.out, QByteArray("hello.txt\n"));

    // A change made beside the mount shows once the directory cache is forgotten.
    writeFile(source + QStringLiteral("/beside.txt"), "beside");
    forgetMountDirectoryCache();
    EXPECT_EQ(runProcess(QStringLiteral("ls"), { point }).out, QByteArray("beside.txt\nhello.txt\n"));

    // Written through the mount, then unmounted at once: the write cache uploads it first.
    QByteArray content(3 * 1024 * 1024, 'w');
    {
        // The inner block closes the file before the unmount starts. An open handle would keep the
        // mount busy and could hold back buffered bytes.
        QFile file(point + QStringLiteral("/written.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    QFuture<void> unmounting = unmountProfileDrive(profile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return unmounting.isFinished(); }, 30000));
    // The future has already finished, so this does not wait: it rethrows an error the unmount may
    // have stored.
    unmounting.waitForFinished();
    // Read from the source folder, not through the mount, so all 3 MiB must have reached the
    // remote by the time the unmount finished.
    EXPECT_EQ(readFile(source + QStringLiteral("/written.bin")), content);
    EXPECT_TRUE(callRcloneRpc(getRcloneBridge(), QStringLiteral("mount/listmounts"))
                    .reply.value("mountPoints")
                    .toArray()
                    .isEmpty());
    // The unmount also removes the mount folder itself.
    EXPECT_FALSE(QFileInfo::exists(point));
    mounted.clear();
}

TEST_F(FuseMountTest, ProfilesRcloneCannotReadAreNotMounted)
{
    // An encrypted profile with the V2 cipher and encrypted file paths. The expected message names
    // V2, so the refusal has to come from the cipher check and not from a failed connection to
    // port 1.
    StorageProfile profile(QStringLiteral("vault"), QStringLiteral("k"), QStringLiteral("s"),
        QStringLiteral("http://127.0.0.1:1"));
    profile.useSSL = false;
    profile.port = 1;
    profile.host = QStringLiteral("127.0.0.1");
    profile.encryptionKey = QString::fromLatin1(QByteArray("pw").toBase64());
    profile.filepathEncryptionEnabled = true;
    profile.v2CipherEnabled = true;

    Notices notices;
    QFuture<bool> mounting = mountProfileDrive(profile, VFSCacheMode::full, false, notices.make());
    ASSERT_TRUE(QTest::qWaitFor([&] { return mounting.isFinished(); }, 20000));
    // The refusal is a normal false result with one error notice; result() does not throw here.
    EXPECT_FALSE(mounting.result());
    ASSERT_EQ(notices.errors.size(), 1);
    EXPECT_TRUE(
        notices.errors.first().startsWith(QStringLiteral("Mount failed: This connection uses the V2")))
        << notices.errors.first().toStdString();
    // A refused mount must not leave an empty mount folder behind.
    EXPECT_FALSE(QFileInfo::exists(mountFolderForProfile(profile)));
}
