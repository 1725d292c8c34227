/*
 * Checks the decoding of rclone's transfer statistics and what they do to a transfer queue. The
 * record types are read from JSON and written back with defaults, type checks and a fixed member
 * order. applyRcloneTransferStats then takes a snapshot of finished and running transfers, matches
 * the running ones to the queue's pending items and passes on progress, batch activity, speed and
 * time left. Its result tells whether anything is running. Snapshots are written as JSON text and
 * the time is fixed, so results compare exactly and no daemon is needed.
 */
#include "rclone/daemon/rclone_error.h"
#include "rclone/operations/rclone_progress_poll.h"
#include "rclone/operations/rclone_progress_target.h"
#include "rclone/operations/rclone_transfer_stats.h"
#include "recording_progress_target.h"

#include <QJsonDocument>
#include <QMap>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// Text that is not a JSON object gives an empty object instead of an error, so a typing mistake in
// a test looks like a record whose members are all absent.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The first text is the array of finished transfers, the second the object with speed, eta and the
// running ones.
RcloneStatsSnapshot snapshot(const char *transferred, const char *stats)
{
    return RcloneStatsSnapshot { QJsonDocument::fromJson(QByteArray(transferred)).array(), json(stats) };
}

// Speed and time left start set, so that clearing them shows.
struct FakeQueue : test::RecordingProgressTarget
{
    FakeQueue()
    {
        speed = 1.0;
        timeLeft = 1;
    }
};

const QDateTime kNow(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc());

} // namespace

TEST(RcloneTransferStats, RecordsTakeDefaultsForAbsentMembers)
{
    const RcloneTransferredStat done = RcloneTransferredStat::fromJson(json(R"({"name":"a.txt","size":5})"));
    EXPECT_EQ(done.name, "a.txt");
    EXPECT_EQ(done.size, 5);
    EXPECT_FALSE(done.checked);
    EXPECT_FALSE(done.startedAt.has_value());

    // In a record a null eta reads as 0, the same as an absent one.
    const RcloneTransferringStat running
        = RcloneTransferringStat::fromJson(json(R"({"name":"b","bytes":10,"speed":12.5,"eta":null})"));
    EXPECT_EQ(running.bytes, 10);
    EXPECT_EQ(running.eta, 0);
    EXPECT_DOUBLE_EQ(running.speed, 12.5);
    EXPECT_EQ(running.group, "");
}

TEST(RcloneTransferStats, WrongMemberTypesFailTheDecoding)
{
    // Each text has one member of the wrong type: a string for a number, a fraction for a whole
    // number, a string for a flag, an unreadable time, a number for a name.
    const char *transferred[] = { R"({"size":"12"})", R"({"bytes":1.5})", R"({"checked":"true"})",
        R"({"started_at":"soon"})", R"({"name":3})" };
    for (const char *text : transferred)
        EXPECT_THROW(RcloneTransferredStat::fromJson(json(text)), RcloneError) << text;
    EXPECT_THROW(RcloneTransferringStat::fromJson(json(R"({"speed":"fast"})")), RcloneError);
    // Percentage has to be a whole number, whereas speed may have a fraction, as 12.5 above.
    EXPECT_THROW(RcloneTransferringStat::fromJson(json(R"({"percentage":50.5})")), RcloneError);
}

TEST(RcloneTransferStats, EncodeInTableOrder)
{
    RcloneTransferredStat done = RcloneTransferredStat::fromJson(json(
        R"({"name":"a","size":3,"bytes":3,"checked":true,"started_at":"2024-05-06T07:08:09.5Z","group":"g"})"));
    // Compared as bytes, so member order counts. Half a second is written as .500, a missing time
    // as null and missing texts as empty strings.
    EXPECT_EQ(done.toJson(),
        QByteArray(R"({"error":"","name":"a","size":3,"bytes":3,"checked":true,"what":"",)"
                   R"("started_at":"2024-05-06T07:08:09.500Z","completed_at":null,"group":"g",)"
                   R"("srcFs":"","dstFs":""})"));
    RcloneTransferringStat running;
    running.name = "n";
    running.bytes = 7;
    EXPECT_EQ(running.toJson(),
        QByteArray(R"({"bytes":7,"dstFs":"","eta":0,"group":"","name":"n","percentage":0,)"
                   R"("size":0,"speed":0,"speedAvg":0,"srcFs":""})"));
    EXPECT_EQ(RcloneTransferringStat::fromJson(QJsonDocument::fromJson(running.toJson()).object()).toJson(),
        running.toJson());
}

TEST(RcloneProgressPoll, NothingRunningClearsSpeedAndTimeLeft)
{
    FakeQueue queue;
    EXPECT_FALSE(applyRcloneTransferStats(snapshot("[]", R"({"speed":0,"eta":null})"), queue, kNow));
    EXPECT_FALSE(queue.speed.has_value());
    EXPECT_FALSE(queue.timeLeft.has_value());
}

TEST(RcloneProgressPoll, NullEtaLeavesTimeLeftAbsentWhileSpeedIsSet)
{
    FakeQueue queue;
    // The queue has no pending items, yet the result is true: a running transfer counts even if it
    // matches nothing.
    EXPECT_TRUE(applyRcloneTransferStats(
        snapshot("[]", R"({"speed":2048.5,"eta":null,"transferring":[{"name":"x","bytes":1,"group":"g"}]})"),
        queue, kNow));
    EXPECT_EQ(queue.speed, 2048.5);
    EXPECT_FALSE(queue.timeLeft.has_value());
}

TEST(RcloneProgressPoll, ProgressGoesToTheFirstPendingItemOfThatName)
{
    FakeQueue queue;
    // Items 2 and 3 share a name and the running transfer gives no source folder, so the first of
    // them takes the 512 bytes. The transfer called unknown matches no item and is passed over.
    queue.pending = { { "1", "other.bin", "b1" }, { "2", "photo.jpg", "b1" }, { "3", "photo.jpg", "b2" } };
    EXPECT_TRUE(applyRcloneTransferStats(
        snapshot(R"([{"name":"old","checked":true}])",
            R"({"speed":100,"eta":12,"transferring":[{"name":"photo.jpg","bytes":512,"group":"g"},
                                                          {"name":"unknown","bytes":9,"group":"h"}]})"),
        queue, kNow));
    EXPECT_EQ(queue.progress, (QMap<QString, qint64> { { "2", 512 } }));
    // Just the batch of the matched item is stamped; b2 stays out although it holds a file of the
    // same name.
    EXPECT_EQ(queue.batchActivity, (QMap<QString, QDateTime> { { "b1", kNow } }));
    EXPECT_EQ(queue.timeLeft, 12);
}

TEST(RcloneProgressPoll, MalformedStatisticsCountAsIdleAndChangeNothing)
{
    // In the first and last cases the running transfer itself is well formed. One bad member
    // elsewhere still rejects the whole snapshot, so decoding has to finish before the queue is
    // touched.
    const char *cases[][2] = {
        { R"([{"name":"a","size":"12"}])", R"({"transferring":[{"name":"p","bytes":1}]})" },
        { "[]", R"({"transferring":[{"name":"p","bytes":"1"}]})" },
        { "[]", R"({"transferring":{"name":"p"}})" },
        { "[]", R"({"eta":1.5,"transferring":[{"name":"p","bytes":1}]})" },
    };
    for (const auto &c : cases) {
        // A new queue for each case brings back the starting speed of 1.0, which must survive.
        FakeQueue queue;
        queue.pending = { { "1", "p", "b" } };
        EXPECT_FALSE(applyRcloneTransferStats(snapshot(c[0], c[1]), queue, kNow)) << c[1];
        EXPECT_TRUE(queue.progress.isEmpty());
        EXPECT_EQ(queue.speed, 1.0);
    }
}

TEST(RcloneProgressPoll, SameNamedFilesAreToldApartByTheirSourceFolder)
{
    FakeQueue queue;
    RclonePendingTransfer first { "1", "photo.jpg", "b1", "/home/u/a" };
    RclonePendingTransfer second { "2", "photo.jpg", "b1", "/home/u/b" };
    queue.pending = { first, second };
    // By name alone item 1 would win; the source folder picks item 2. The trailing slash in srcFs
    // must not prevent the match with /home/u/b.
    EXPECT_TRUE(applyRcloneTransferStats(
        snapshot("[]", R"({"speed":1,"eta":1,"transferring":[{"name":"photo.jpg","bytes":70,"srcFs":"/home/u/b/"}]})"),
        queue, kNow));
    EXPECT_EQ(queue.progress, (QMap<QString, qint64> { { "2", 70 } }));
}
