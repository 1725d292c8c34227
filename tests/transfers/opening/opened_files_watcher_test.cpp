// The watch of opened preview copies under real writers (shell appends, sed's rename-save, cp
// over, the same bytes again, a 60 MiB copy), with the debounce and throttle on a fake clock.
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "transfers/opening/opened_files_watcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using namespace std::chrono_literals;

namespace {

// Polls in real time while the event loop runs, so file system reports can arrive. The fake clock
// does not move by itself here; a condition that depends on a timer has to advance it.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// The assertion ends only this helper, not the test that called it.
void sh(const QString &script)
{
    const ProcessResult r = runProcess(QStringLiteral("sh"), { QStringLiteral("-c"), script });
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
}

// These tests run on two clocks. Shell commands change the file in real time and the event loop
// delivers the reports, while the debounce and throttle timers move only when a test advances the
// fake clock. A change therefore needs both: time for the report to arrive, then a step of the
// clock. Each handled change adds to handled, and each accepted upload adds to uploads and
// uploadedBytes.
class OpenedFilesWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = makeTempDir(QStringLiteral("preview"));
        path = dir + QStringLiteral("/notes.txt");
        writeFile(path, "first\n");
        // mtimes are compared: start from a time in the past so every write moves it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        clock.advance(10s);
        // The flag is false for a change that was looked at but not uploaded, for example a save
        // of the same bytes.
        QObject::connect(&watcher, &OpenedFilesWatcher::changeHandled, [this](const QString &, bool up) {
            handled.append(up);
        });
        watcher.watch(path, watchOf(QStringLiteral("docs/notes.txt")));
    }

    OpenedFileWatch watchOf(const QString &key)
    {
        OpenedFileWatch w;
        w.key = key;
        w.displayName = key.section(QLatin1Char('/'), -1);
        // For "docs/notes.txt" the prefix is "docs" and the name "notes.txt". A key without a
        // slash, such as "big.bin", gives an empty prefix.
        w.targetPrefix = key.section(QLatin1Char('/'), 0, -2);
        w.profileId = QStringLiteral("profile-a");
        w.enqueueUpload = [this](const UploadSource &source) -> std::optional<QString> {
            uploads.append(source);
            // The bytes are read at once because later saves go to the same path and would replace
            // them.
            uploadedBytes.append(readFile(*source.localPath));
            // No value means that the upload was accepted; a string is the reason for a refusal.
            return std::nullopt;
        };
        return w;
    }

    // Runs the event loop and the fake clock (debounce, throttle) until the condition holds.
    bool pumpUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
    {
        // Each poll moves the fake clock by 100 ms, so short timers run out one after another
        // while real events are still delivered.
        return waitUntil([&] {
            clock.advance(100ms);
            return condition();
        }, timeoutMs);
    }

    // Lets the file system report, the debounce pass and the digest finish.
    void settle(int expectHandled)
    {
        // expectHandled is the total since the start of the test, not the number of new changes.
        // Every poll advances a whole debounce, so a change is handled soon after its report
        // arrives.
        ASSERT_TRUE(waitUntil([&] {
            clock.advance(OpenedFilesWatcher::kDebounce);
            return handled.size() >= expectHandled;
        })) << "handled " << handled.size();
        // Letting the throttle time pass as well keeps the next save from being held back by this
        // one.
        clock.advance(OpenedFilesWatcher::kThrottle);
    }

    // The watcher holds on to the clock, so the clock is declared first and destroyed last.
    FakeClock clock { 1000000 };
    OpenedFilesWatcher watcher { clock };
    QString dir, path;
    QList<bool> handled;
    QList<UploadSource> uploads;
    QList<QByteArray> uploadedBytes;
};

} // namespace

TEST_F(OpenedFilesWatcherTest, EachWriterIsUploadedToTheOpenedKeyOnce)
{
    struct Step {
        const char *name;
        QString script;
        QByteArray expect;
    };
    const QString p = path;
    // Each step works on the bytes left by the one before. A rename-save puts a new file in place
    // of the old one, so the steps after it also prove that the path is still followed.
    const Step steps[] = {
        { "append", QStringLiteral("printf 'second\\n' >> '%1'").arg(p), "first\nsecond\n" },
        { "sed -i (rename-save)", QStringLiteral("sed -i 's/first/FIRST/' '%1'").arg(p), "FIRST\nsecond\n" },
        { "cp over", QStringLiteral("printf 'copied\\n' > '%1.src' && cp '%1.src' '%1'").arg(p), "copied\n" },
        { "sed -i again (still followed)", QStringLiteral("sed -i 's/copied/edited/' '%1'").arg(p), "edited\n" },
    };
    int expected = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        QThread::msleep(20); // a new modification time
        sh(step.script);
        ++expected;
        // The wait counts on from the changes handled so far. The strict limit of one per step is
        // set on uploads, in the next line.
        settle(int(handled.size()) + 1);
        ASSERT_EQ(uploads.size(), expected);
        EXPECT_EQ(uploadedBytes.last(), step.expect);
        EXPECT_EQ(uploads.last().targetPrefix, QStringLiteral("docs"));
        EXPECT_EQ(uploads.last().name, QStringLiteral("notes.txt"));
        EXPECT_EQ(*uploads.last().localPath, path);
        EXPECT_TRUE(watcher.isWatched(path));
    }
}

TEST_F(OpenedFilesWatcherTest, TheSameBytesSavedAgainAreNotUploaded)
{
    sh(QStringLiteral("printf 'v2\\n' > '%1'").arg(path));
    settle(1);
    ASSERT_EQ(uploads.size(), 1);
    QThread::msleep(20);
    sh(QStringLiteral("printf 'v2\\n' > '%1'").arg(path));
    settle(2);
    // The save was noticed and handled, but its bytes equal those last uploaded, so the number of
    // uploads stays at 1.
    EXPECT_EQ(handled.last(), false);
    EXPECT_EQ(uploads.size(), 1);
    EXPECT_TRUE(watcher.lastDigest(path).has_value());

    // Opening the entry again keeps the digest: an unchanged save is still not uploaded.
    watcher.watch(path, watchOf(QStringLiteral("docs/notes.txt")));
    QThread::msleep(20);
    sh(QStringLiteral("printf 'v2\\n' > '%1'").arg(path));
    settle(3);
    EXPECT_EQ(uploads.size(), 1);
}

TEST_F(OpenedFilesWatcherTest, SavesCloserThanTheDebounceMakeOneUploadOfTheLastBytes)
{
    sh(QStringLiteral("printf 'a\\n' > '%1'").arg(path));
    // A pending timer shows that the first save has reached the watcher and its debounce is
    // running.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingTimers() > 0; }));
    // This must stay shorter than the debounce; otherwise the first save would be uploaded by
    // itself.
    clock.advance(100ms);
    QThread::msleep(20);
    sh(QStringLiteral("printf 'b\\n' > '%1'").arg(path));
    // Let the second save reach the watcher before the first one's debounce ends.
    waitUntil([] { return false; }, 300);
    ASSERT_TRUE(pumpUntil([&] { return uploads.size() == 1; }));
    EXPECT_EQ(uploadedBytes.last(), QByteArray("b\n"));
    // The clock keeps running for another 600 ms of real time, so a late second upload would have
    // the chance to appear.
    pumpUntil([] { return false; }, 600);
    EXPECT_EQ(uploads.size(), 1);
}

TEST_F(OpenedFilesWatcherTest, ChangesOfDifferentCopiesAreEachUploaded)
{
    const QString other = dir + QStringLiteral("/other.txt");
    writeFile(other, "x");
    watcher.watch(other, watchOf(QStringLiteral("b/other.txt")));
    clock.advance(1s);
    QThread::msleep(20);
    // One command writes both files, so the changes come close together. Neither may push the
    // other out, and their order is left open, which is why the names are sorted.
    sh(QStringLiteral("printf 'two\\n' > '%1'; printf 'y' > '%2'").arg(path, other));
    ASSERT_TRUE(pumpUntil([&] { return uploads.size() == 2; }));
    QStringList names { uploads[0].name, uploads[1].name };
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("notes.txt"), QStringLiteral("other.txt") }));
}

TEST_F(OpenedFilesWatcherTest, LargeCopiesAreUploadedOnEveryNewTimeWithoutReadingThem)
{
    const QString big = dir + QStringLiteral("/big.bin");
    // The size is 60 * 1024 * 1024 = 62914560 bytes.
    sh(QStringLiteral("head -c 62914560 /dev/zero > '%1'").arg(big));
    watcher.watch(big, watchOf(QStringLiteral("big.bin")));
    for (int i = 1; i <= 2; ++i) {
        QThread::msleep(20);
        // Only the modification time changes, not the bytes. A small file would be recognised as
        // unchanged, but this one must be uploaded in both rounds.
        sh(QStringLiteral("touch '%1'").arg(big));
        // The change is reported directly, so this test does not depend on a report from the file
        // system.
        watcher.noteChange(big);
        ASSERT_TRUE(waitUntil([&] {
            clock.advance(OpenedFilesWatcher::kDebounce);
            return uploads.size() >= i;
        }));
        clock.advance(OpenedFilesWatcher::kThrottle);
        EXPECT_EQ(uploads.last().size, 62914560);
    }
    // No digest is kept for a file of this size, so there is nothing to compare a later save with.
    EXPECT_FALSE(watcher.lastDigest(big).has_value());
}

TEST_F(OpenedFilesWatcherTest, RemovalAndOtherProfilesChangeNothing)
{
    QStringList refused;
    OpenedFileWatch w = watchOf(QStringLiteral("docs/notes.txt"));
    w.enqueueUpload = [](const UploadSource &) -> std::optional<QString> {
        return QStringLiteral("Switch back to the profile this file was opened from to upload it");
    };
    w.onRefused = [&](const QString &m) { refused.append(m); };
    // Watching the path again replaces the callbacks from SetUp. Had the old one still been in
    // use, it would have filled uploads.
    watcher.watch(path, w);
    QThread::msleep(20);
    sh(QStringLiteral("printf 'z\\n' > '%1'").arg(path));
    settle(1);
    EXPECT_EQ(refused.size(), 1);
    EXPECT_TRUE(uploads.isEmpty());

    QFile::remove(path);
    // Five rounds give a removal report time to arrive and its debounce time to end. The count
    // stays at 1 because a file that is gone is not a change to handle.
    for (int i = 0; i < 5; ++i) {
        clock.advance(OpenedFilesWatcher::kDebounce);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(handled.size(), 1);
}

TEST(FileContentDigest, Md5InBase64OrNone)
{
    const QString p = makeTempDir() + QStringLiteral("/f");
    writeFile(p, "hello");
    EXPECT_EQ(fileContentDigest(p), QStringLiteral("XUFAKrxLKna5cZ2REBfFkg=="));
    // A file that cannot be found gives no value, which keeps it apart from an empty file, whose
    // digest exists.
    EXPECT_EQ(fileContentDigest(p + QStringLiteral("-missing")), std::nullopt);
}
