// libmpv playing real files with null outputs: local files, encrypted objects through the
// streaming proxy (served by nginx), seeks, the playlist moving on by itself, and what reaches
// our logs.
#include "media_fixture.h"
#include "player_media.h"

#include "core/logging/logger.h"
#include "media/local_streaming_proxy.h"
#include "media/players/audio_playlist_controller.h"
#include "media/players/mpv_player.h"
#include "media/streaming_url.h"

#include <QMutex>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

class MpvPlayback : public ::testing::Test
{
protected:
    void SetUp() override { useNullPlayerOutputs(); }
};

void expectPlaysAndSeeks(MpvPlayer &player, const QString &source)
{
    player.open(source);
    ASSERT_TRUE(waitUntil([&] { return player.durationMs() > 2500; })) << "duration " << player.durationMs();
    EXPECT_LT(player.durationMs(), 3500);
    player.seekTo(2000);
    ASSERT_TRUE(waitUntil([&] { return player.positionMs() >= 2000; })) << "position " << player.positionMs();
    ASSERT_TRUE(waitUntil([&] { return player.endReached(); }));
    EXPECT_GE(player.positionMs(), 2800);
}

} // namespace

TEST_F(MpvPlayback, LocalVideoPlaysAndSeeks)
{
    MpvPlayer player;
    expectPlaysAndSeeks(player, makeTestVideo(QStringLiteral("clip.mp4"), 3));
}

TEST_F(MpvPlayback, EncryptedVideoStreamsThroughTheProxyAndSeeks)
{
    EncryptedMediaSite site;
    const QByteArray video = readFile(makeTestVideo(QStringLiteral("clip.mp4"), 3));
    site.addV1(QStringLiteral("v1.mp4"), video);
    site.addV2(QStringLiteral("v2.mp4"), video);
    setStreamingProxyPort(freePort());
    LocalStreamingProxy proxy(site.profile, streamingProxyPort());
    for (const QString name : { QStringLiteral("v1.mp4"), QStringLiteral("v2.mp4") }) {
        SCOPED_TRACE(name.toStdString());
        const QString url = mediaPlaybackUrl(site.profile, QStringLiteral("video"), site.objectUrl(name));
        ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(streamingProxyPort()))) << url.toStdString();
        EXPECT_EQ(url.contains(QStringLiteral("cipher=")), name == QStringLiteral("v2.mp4"));
        MpvPlayer player;
        expectPlaysAndSeeks(player, url);
    }
}

TEST_F(MpvPlayback, PlayerMessagesReachTheLogWithoutUrlQueries)
{
    QMutex mutex;
    QStringList messages;
    const int subscription = Logger::subscribe([&](const LogRecord &record) {
        QMutexLocker lock(&mutex);
        messages.append(record.message + QLatin1Char(' ') + record.error);
    });
    {
        MpvPlayer player;
        QString error;
        QObject::connect(&player, &MpvPlayer::playbackError, [&](const QString &e) { error = e; });
        player.open(QStringLiteral("http://127.0.0.1:%1/song.mp3?key=SECRETKEY&token=SECRETTOKEN").arg(freePort()));
        ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    }
    Logger::unsubscribe(subscription);
    QMutexLocker lock(&mutex);
    const QString all = messages.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Media player ["))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("SECRET"))) << all.toStdString();
}

TEST_F(MpvPlayback, PlaylistMovesOnAndNoticesEachFinishedItem)
{
    MpvPlayer player;
    AudioPlaylistController controller(&player);
    QStringList notices;
    QObject::connect(&controller, &AudioPlaylistController::notice, [&](const QString &n) { notices.append(n); });
    QList<AudioPlaylistItem> items;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("tone%1.wav").arg(i);
        items.append({ name, name, makeToneFile(name, 0.4) });
    }
    controller.setItems(items);
    EXPECT_EQ(controller.currentIndex(), 0);
    ASSERT_TRUE(waitUntil([&] { return controller.completed(); }));
    EXPECT_EQ(notices,
        (QStringList { QStringLiteral("Finished playing tone0.wav"), QStringLiteral("Finished playing tone1.wav"),
            QStringLiteral("Finished playing tone2.wav") }));
    EXPECT_EQ(controller.currentIndex(), 2);
    EXPECT_FALSE(controller.hasNext());

    // Loop "all" wraps from the last item to the first; replay starts over from the first.
    controller.cycleLoopMode();
    EXPECT_TRUE(controller.hasNext());
    controller.replay();
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_FALSE(controller.completed());
    ASSERT_TRUE(waitUntil([&] { return notices.size() >= 6 && controller.currentIndex() == 0; }));
    EXPECT_FALSE(controller.completed());
}

TEST_F(MpvPlayback, LoopOneReplaysTheSameItem)
{
    MpvPlayer player;
    AudioPlaylistController controller(&player);
    controller.cycleLoopMode();
    controller.cycleLoopMode();
    ASSERT_EQ(controller.loopMode(), LoopMode::One);
    int loaded = 0;
    QObject::connect(&player, &MpvPlayer::positionChanged, [&](qint64 ms) {
        if (ms == 0)
            ++loaded;
    });
    QList<AudioPlaylistItem> items;
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("short%1.wav").arg(i);
        items.append({ name, name, makeToneFile(name, 0.3) });
    }
    int ends = 0;
    QObject::connect(&player, &MpvPlayer::reachedEnd, [&] { ++ends; });
    controller.setItems(items);
    ASSERT_TRUE(waitUntil([&] { return ends >= 2; }));
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_FALSE(controller.completed());
}
