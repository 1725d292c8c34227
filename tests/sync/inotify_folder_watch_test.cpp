// The recursive inotify watch, cross-checked with inotifywait (inotify-tools) on the same tree.
#include "support/test_env.h"
#include "sync/inotify_folder_watch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Path and kind must both match exactly; the position in the list and repeated events do not
// matter.
bool seen(const QList<FolderWatchEvent> &events, const QString &path, FolderWatchEvent::Kind kind)
{
    return std::any_of(events.begin(), events.end(),
        [&](const FolderWatchEvent &event) { return event.path == path && event.kind == kind; });
}

} // namespace

TEST(InotifyFolderWatch, ReportsChangesInNewAndOldFoldersLikeInotifywait)
{
    const QString root = makeTempDir("watched");
    QDir().mkpath(root + "/old/deeper");
    QList<FolderWatchEvent> events;
    // The callback appends to events, so the list is declared first and outlives the watch.
    InotifyFolderWatch watch(root, [&events](const FolderWatchEvent &event) { events.append(event); });
    ASSERT_TRUE(watch.isActive());
    // The root, old and old/deeper.
    EXPECT_EQ(watch.watchedFolders(), 3);

    QProcess reference;
    // Into a pipe, inotifywait would hold its output back in blocks; stdbuf -oL makes it pass on
    // each line at once, which the waits below rely on.
    reference.start(QStringLiteral("stdbuf"),
        { "-oL", "inotifywait", "-m", "-r", "-q", "--format", "%e %w%f", "-e",
            "create,modify,delete,moved_to,close_write", root });
    ASSERT_TRUE(reference.waitForStarted(10000));
    // inotifywait prints nothing until its watches are set; give it a file it must report.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Written anew on each round, because a write made before the watches are set goes
            // unreported.
            writeFile(root + "/probe.txt", "p");
            return reference.waitForReadyRead(100) || reference.bytesAvailable() > 0;
        },
        20000));

    writeFile(root + "/old/deeper/a.txt", "a");
    QDir().mkpath(root + "/new/inner");
    writeFile(root + "/new/inner/b.txt", "b");
    QFile::remove(root + "/old/deeper/a.txt");
    // Waiting here runs the event loop, through which the watch delivers its events.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return seen(events, root + "/old/deeper/a.txt", FolderWatchEvent::Kind::removed); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Either kind will do: b.txt may be written before or after the watch on its new
            // folder is in place.
            return seen(events, root + "/new/inner/b.txt", FolderWatchEvent::Kind::added)
                || seen(events, root + "/new/inner/b.txt", FolderWatchEvent::Kind::modified);
        },
        20000));
    // Needs no wait of its own: inotify queues events in order, so what happened before the
    // removal has already arrived.
    EXPECT_TRUE(seen(events, root + "/old/deeper/a.txt", FolderWatchEvent::Kind::added)
        || seen(events, root + "/old/deeper/a.txt", FolderWatchEvent::Kind::modified));
    // The three from the start plus new and new/inner.
    EXPECT_GE(watch.watchedFolders(), 5) << "the new folders are watched";
    EXPECT_EQ(watch.unwatchedFolders(), 0);

    // The reference saw the same changes in the folders that existed; files made in a folder
    // before its watch exists may escape it, which our watch reports when it adds the folder.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            reference.waitForReadyRead(100);
            // peek leaves the output in the buffer, so each round searches everything printed so
            // far and the three lines may arrive in different rounds.
            const QByteArray out = reference.peek(1 << 20);
            return out.contains("CREATE " + (root + "/old/deeper/a.txt").toUtf8())
                && out.contains("DELETE " + (root + "/old/deeper/a.txt").toUtf8())
                && out.contains("CREATE,ISDIR " + (root + "/new").toUtf8());
        },
        20000))
        << reference.peek(1 << 20).toStdString();
    // With -m inotifywait runs until it is stopped from outside.
    reference.kill();
    reference.waitForFinished(5000);
}

TEST(InotifyFolderWatch, EndsWhenDestroyed)
{
    const QString root = makeTempDir("ended");
    QList<FolderWatchEvent> events;
    {
        InotifyFolderWatch watch(root, [&events](const FolderWatchEvent &event) { events.append(event); });
        writeFile(root + "/a.txt", "a");
        // Proves that the watch was reporting; without this the silence checked below would mean
        // nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 20000));
    }
    // Drops what came while the watch lived, so that any entry found later was delivered after its
    // end.
    events.clear();
    writeFile(root + "/b.txt", "b");
    // Runs the event loop, which gives a late event the chance to show up.
    QTest::qWait(50);
    EXPECT_TRUE(events.isEmpty());
}
