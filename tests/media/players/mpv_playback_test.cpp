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

#include "media/preview_routing.h"
#include "media/streaming_proxy_slot.h"
#include "media/ui/open_preview.h"
#include "media/ui/preview_routes.h"
#include "profiles/profile_state.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/route_table.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QWidget>

#include <unistd.h>

#include "shell/ui/routing/app_services.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

class MpvPlayback : public ::testing::Test
{
protected:
    // The null outputs are chosen before the test body creates its player, so no sound device or
    // display is needed.
    void SetUp() override { useNullPlayerOutputs(); }
};

// Expects a source of about 3 seconds: the duration must lie between 2500 and 3500 ms, the seek
// must reach 2000 ms, and playback must end by itself at 2800 ms or later. A failed ASSERT returns
// from this helper, not from the test that called it.
void expectPlaysAndSeeks(MpvPlayer &player, const QString &source)
{
    player.open(source);
    // open() does not wait for the file to load, so the duration is polled until it is known.
    ASSERT_TRUE(waitUntil([&] { return player.durationMs() > 2500; })) << "duration " << player.durationMs();
    EXPECT_LT(player.durationMs(), 3500);
    player.seekTo(2000);
    ASSERT_TRUE(waitUntil([&] { return player.positionMs() >= 2000; })) << "position " << player.positionMs();
    ASSERT_TRUE(waitUntil([&] { return player.endReached(); }));
    EXPECT_GE(player.positionMs(), 2800);
}

// A listener of another local user (of ours when the test is not root) that notes every
// connection it is given.
class PortSquatter
{
public:
    PortSquatter()
    {
        // Binding to port 0 lets the system pick a free port, which the script prints as its first
        // line. The flushes matter because Python buffers output to a pipe, and the port or a
        // connection notice would otherwise be held back.
        const char script[] = "import socket,sys\n"
                              "s=socket.socket()\n"
                              "s.bind(('127.0.0.1',0))\n"
                              "s.listen(16)\n"
                              "print(s.getsockname()[1],flush=True)\n"
                              "while True:\n"
                              "  c,_=s.accept()\n"
                              "  print('connection',flush=True)\n"
                              "  c.close()\n";
        // Switching to another user and dropping groups takes root rights; without them the script
        // runs as the current user.
        if (geteuid() == 0)
            m_process.start(QStringLiteral("setpriv"),
                { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                    QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                    QStringLiteral("-c"), QString::fromLatin1(script) });
        else
            m_process.start(
                QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromLatin1(script) });
        // Output can arrive in pieces, so reading goes on until a whole line is there or 20
        // seconds pass with nothing new.
        while (!m_out.contains('\n') && m_process.waitForReadyRead(20000))
            m_out += m_process.readAllStandardOutput();
        // If the script printed nothing, the conversion gives 0, which the test rejects before
        // using the port.
        port = m_out.left(m_out.indexOf('\n')).trimmed().toInt();
    }
    ~PortSquatter()
    {
        // The script accepts connections in an endless loop and would never exit by itself.
        // Waiting afterwards lets the process end before the QProcess is destroyed.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Waits up to 200 ms for fresh output, then searches everything printed since the start, so a
    // connection made long before the call is still found.
    bool gotConnection()
    {
        m_process.waitForReadyRead(200);
        m_out += m_process.readAllStandardOutput();
        return m_out.contains("connection");
    }
    int port = 0;

private:
    QProcess m_process;
    // Everything the script has printed so far: first the port, then one line for each accepted
    // connection.
    QByteArray m_out;
};

} // namespace

TEST_F(MpvPlayback, APreviewNeverSpeaksToWhoeverTookTheProxyPort)
{
    EncryptedMediaSite site;
    site.addV2(QStringLiteral("clip.mp4"), readFile(makeTestVideo(QStringLiteral("clip.mp4"), 3)));
    PortSquatter squatter;
    ASSERT_GT(squatter.port, 0);
    // The proxy is told to use the port that the other process already holds, so its first attempt
    // to listen has to fail.
    setStreamingProxyPort(squatter.port);
    ProfileState::instance().setCurrent(site.profile);
    FileEntry entry;
    entry.id = QStringLiteral("clip.mp4");
    entry.name = entry.id;
    entry.file_size = 1000;
    setPreviewListing({ { makeFileEntry(entry) }, false, false });
    QString played;
    PreviewViewerContext preview;
    // In place of a player the page gets an empty widget, and the source it was asked to play is
    // kept. The test later opens that source in a player of its own.
    preview.makeMediaPlayer = [&](const FileEntry &, const QString &source, QWidget *parent) {
        played = source;
        return new QWidget(parent);
    };
    AppServices services;
    services.preview = &preview;
    RouteTable table;
    registerMediaRoutes(table, services);
    AppRouter router(table);
    router.setRedirect([](const QString &location) { return location; });
    // The router is a local object behind a global pointer, so the pointer is cleared again before
    // the test ends.
    AppRouter::setInstance(&router);

    // The proxy cannot take another port: no page opens, the failure is shown, nothing is sent.
    StreamingProxySlot::instance().setAnyFreePortWhenTaken(false);
    QStringList errors;
    const int subscription
        = Logger::subscribe([&](const LogRecord &record) { errors.append(record.message); });
    openPreview(site.profile, entry);
    // Unsubscribing comes before the checks: the callback writes into the local list errors and
    // must not outlive it.
    Logger::unsubscribe(subscription);
    EXPECT_EQ(router.depth(), 0);
    // The listing entry must not keep a URL after the failure, or a later open could find an
    // address on the port held by the other process.
    EXPECT_FALSE(previewListing().entries[0]->mediaUrl.has_value());
    EXPECT_TRUE(errors.join(u'\n').contains(
        QStringLiteral("Error prompt: Failed to start decryption proxy on port: %1").arg(squatter.port)))
        << errors.join(u'\n').toStdString();

    // It can: the page opens and plays through the other port.
    StreamingProxySlot::instance().setAnyFreePortWhenTaken(true);
    // The same entry is opened again; the one thing changed is that the proxy may now fall back to
    // another port.
    openPreview(site.profile, entry);
    ASSERT_TRUE(waitUntil([&] { return !played.isEmpty(); }));
    EXPECT_EQ(router.depth(), 1);
    const QUrl url(played);
    EXPECT_NE(url.port(), squatter.port);
    // Differing from the taken port is not enough: the URL must name the port on which the running
    // proxy really listens.
    EXPECT_EQ(url.port(), StreamingProxySlot::instance().running()->port());
    EXPECT_FALSE(url.hasQuery()) << played.toStdString();
    {
        // The inner scope ends the player before the final check and before the shared state is
        // reset.
        MpvPlayer player;
        expectPlaysAndSeeks(player, played);
    }
    // Asked last, so the answer covers the failed attempt, the second one and the whole playback.
    EXPECT_FALSE(squatter.gotConnection());

    // The router pointer, the preview listing and the current profile are shared by the whole
    // process, so they are emptied for the tests that follow.
    AppRouter::setInstance(nullptr);
    router.go(QStringLiteral("/"));
    setPreviewListing({});
    ProfileState::instance().setCurrent(std::nullopt);
}

TEST_F(MpvPlayback, LocalVideoPlaysAndSeeks)
{
    MpvPlayer player;
    expectPlaysAndSeeks(player, makeTestVideo(QStringLiteral("clip.mp4"), 3));
}

TEST_F(MpvPlayback, EncryptedVideoStreamsThroughTheProxyAndSeeks)
{
    EncryptedMediaSite site;
    const QByteArray video = readFile(makeTestVideo(QStringLiteral("clip.mp4"), 3));
    // The same video is stored in both formats, so a failure with just one of them points at that
    // format and not at the clip.
    site.addV1(QStringLiteral("v1.mp4"), video);
    site.addV2(QStringLiteral("v2.mp4"), video);
    // The port is set first because both the proxy and the playback URL take it from this setting;
    // if they differed, the player would connect to the wrong place.
    setStreamingProxyPort(freePort());
    LocalStreamingProxy proxy(site.profile, streamingProxyPort());
    for (const QString name : { QStringLiteral("v1.mp4"), QStringLiteral("v2.mp4") }) {
        SCOPED_TRACE(name.toStdString());
        const QString url = mediaPlaybackUrl(site.profile, QStringLiteral("video"), site.objectUrl(name));
        ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:%1/stream/").arg(streamingProxyPort())))
            << url.toStdString();
        // A new player for each format keeps the position and end state of the first from
        // satisfying the waits of the second.
        MpvPlayer player;
        expectPlaysAndSeeks(player, url);
    }
}

TEST_F(MpvPlayback, PlayerMessagesReachTheLogWithoutUrlQueries)
{
    // The mutex guards messages, since log records may be delivered on a thread other than the one
    // that reads the list.
    QMutex mutex;
    QStringList messages;
    const int subscription = Logger::subscribe([&](const LogRecord &record) {
        QMutexLocker lock(&mutex);
        messages.append(record.message + QLatin1Char(' ') + record.error);
    });
    {
        // The player is destroyed while the subscription is still active, so what it logs while
        // shutting down is checked too.
        MpvPlayer player;
        QString error;
        QObject::connect(&player, &MpvPlayer::playbackError, [&](const QString &e) { error = e; });
        // Nothing listens on a port that was just found free, so the open fails and the player has
        // an error to report about a URL with a key and a token in its query.
        player.open(QStringLiteral("http://127.0.0.1:%1/song.mp3?key=SECRETKEY&token=SECRETTOKEN").arg(freePort()));
        ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    }
    Logger::unsubscribe(subscription);
    QMutexLocker lock(&mutex);
    const QString all = messages.join(QLatin1Char('\n'));
    // The first check proves that player messages were captured at all; without it, an empty log
    // would pass the search for the secret words.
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
    // Setting the items starts the first one; no separate call to play is made. From here the
    // controller moves on each time the player reaches an end.
    controller.setItems(items);
    EXPECT_EQ(controller.currentIndex(), 0);
    ASSERT_TRUE(waitUntil([&] { return controller.completed(); }));
    EXPECT_EQ(notices,
        (QStringList { QStringLiteral("Finished playing tone0.wav"), QStringLiteral("Finished playing tone1.wav"),
            QStringLiteral("Finished playing tone2.wav") }));
    // With looping off the index stays on the last item after completion: 2 of 0 to 2.
    EXPECT_EQ(controller.currentIndex(), 2);
    EXPECT_FALSE(controller.hasNext());

    // Loop "all" wraps from the last item to the first; replay starts over from the first.
    controller.cycleLoopMode();
    EXPECT_TRUE(controller.hasNext());
    controller.replay();
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_FALSE(controller.completed());
    // The list was not cleared: three notices from the first pass and three from the replay make
    // six. Index 0 after that means the playlist wrapped, and in this mode it does not count as
    // completed.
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
    QStringList notices;
    QObject::connect(&controller, &AudioPlaylistController::notice, [&](const QString &n) { notices.append(n); });
    qint64 last = 0;
    int restarts = 0;
    QObject::connect(&player, &MpvPlayer::positionChanged, [&](qint64 ms) {
        // A fall of more than 150 ms counts as a restart, while smaller steps back are ignored.
        // After 550, a position of 20 counts (170 < 550), but 450 does not (600 < 550 is false).
        if (ms + 150 < last)
            ++restarts;
        last = ms;
    });
    QList<AudioPlaylistItem> items;
    // Two items are needed: with a single one, staying at index 0 would not show that the loop
    // holds the item back from moving on.
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("loop%1.wav").arg(i);
        items.append({ name, name, makeToneFile(name, 0.6) });
    }
    controller.setItems(items);
    ASSERT_TRUE(waitUntil([&] { return restarts >= 2; }));
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_FALSE(controller.completed());
    // A looped item gives no "Finished playing" notice, although it has reached its end at least
    // twice.
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char(',')).toStdString();
}

TEST_F(MpvPlayback, ShuffleAndReorderRearrangeWhatPlaysNext)
{
    MpvPlayer player;
    AudioPlaylistController controller(&player);
    QList<AudioPlaylistItem> items;
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("order%1.wav").arg(i);
        items.append({ name, name, makeToneFile(name, 0.5) });
    }
    QStringList notices;
    QObject::connect(&controller, &AudioPlaylistController::notice, [&](const QString &n) { notices.append(n); });
    controller.setItems(items);
    // The seed is fixed before shuffling, so the order is the same on each run.
    controller.order().setShuffleSeed(3);
    controller.toggleShuffle();
    QStringList expected;
    // order() yields indexes into the item list in playing sequence. An order of 0, 2, 1, 3 would
    // expect the notices of order0, order2, order1 and order3.
    for (int i : controller.order().order())
        expected.append(QStringLiteral("Finished playing ") + controller.items()[i].title);
    // The playing item heads the shuffle and keeps playing; the others follow in shuffle order.
    EXPECT_EQ(controller.order().order().front(), 0);
    ASSERT_TRUE(waitUntil([&] { return controller.completed(); }));
    EXPECT_EQ(notices, expected);

    // Without shuffle the list order plays: a row dragged to the top plays first.
    controller.toggleShuffle();
    // The title is taken before the move, while it is still at index 3. Moving row 3 to 0 turns
    // order0, order1, order2, order3 into order3, order0, order1, order2.
    const QString last = controller.items()[3].title;
    controller.moveItem(3, 0);
    ASSERT_EQ(controller.items()[0].title, last);
    // Notices of the shuffled pass are dropped so that the comparison below sees the replay alone.
    notices.clear();
    // replay() also clears the completed state; otherwise the wait below would end at once on the
    // result of the earlier pass.
    controller.replay();
    ASSERT_TRUE(waitUntil([&] { return controller.completed(); }));
    QStringList inListOrder;
    // The expected order is read from the controller's list after the move, so the test follows
    // the new rows and not the order in which the files were made.
    for (const AudioPlaylistItem &item : controller.items())
        inListOrder.append(QStringLiteral("Finished playing ") + item.title);
    EXPECT_EQ(notices, inListOrder);
}
