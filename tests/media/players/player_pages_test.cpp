// The two player pages offscreen: the playlist page's controls, dialogs and rows; the media page's
// picture, controls timing, full screen and offline rule.
#include "media/players/ui/player_routes.h"
#include "media/ui/preview_viewer_context.h"
#include "player_media.h"
#include "shell/ui/routing/app_services.h"

#include "media/players/audio_playlist_controller.h"
#include "media/players/mpv_player.h"
#include "media/players/ui/audio_playlist_player.h"
#include "media/players/ui/audio_seek_bar.h"
#include "media/players/ui/media_player_page.h"
#include "media/players/ui/mpv_video_view.h"
#include "media/players/ui/playlist_view.h"
#include "media/players/ui/slider_dialog.h"
#include "media/ui/preview_routes.h"
#include "media/ui/preview_viewer_context.h"
#include "profiles/profile_state.h"
#include "shell/ui/routing/route_table.h"
#include "support/test_env.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The key becomes both id and name, so a callback can look a file up by id while the page shows
// the same text.
FileEntryPtr entryFor(const QString &key, const QString &type = QStringLiteral("audio"))
{
    FileEntry e;
    e.id = key;
    e.name = key;
    e.type = type;
    return makeFileEntry(std::move(e));
}

AudioPlaylistInputs localTones(int count, double seconds = 5)
{
    AudioPlaylistInputs inputs;
    QHash<QString, QString> paths;
    for (int i = 0; i < count; ++i) {
        // The length is part of the name because files are reused by name: 5 seconds gives
        // "page-tone0-5.wav" and 0.3 gives "page-tone0-0.3.wav", so a short tone never stands in
        // for a long one.
        const QString name = QStringLiteral("page-tone%1-%2.wav").arg(i).arg(seconds);
        paths[name] = makeToneFile(name, seconds);
        inputs.entries.append(entryFor(name));
    }
    // The map is captured by copy, since the callback is called after this function's locals are
    // gone.
    inputs.playbackUrl = [paths](const FileEntry &e) { return paths.value(e.id); };
    // Reads the first entry, so count must be at least 1.
    inputs.singleSourceUrl = paths.value(inputs.entries.front()->id);
    return inputs;
}

class PlayerPages : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so pages built in the body start with null outputs,
    // even after a test that switched video rendering on.
    void SetUp() override { useNullPlayerOutputs(); }
};

} // namespace

TEST_F(PlayerPages, PlaylistControlsFollowTheControllerState)
{
    AudioPlaylistPlayer page(localTones(3));
    page.resize(800, 700);
    page.show();
    // Filling the list may need the event loop, so the test waits for the three items before it
    // looks at any control.
    ASSERT_TRUE(waitUntil([&] { return page.controller()->items().size() == 3; }));
    EXPECT_EQ(page.playlistView()->count(), 3);
    EXPECT_EQ(page.speedButton()->text(), QStringLiteral("1.0x"));
    EXPECT_FALSE(page.previousButton()->isEnabled());
    EXPECT_TRUE(page.nextButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return page.playButtonState() == QStringLiteral("pause"); }));

    // Index 2 is the last of three and the loop mode is still off, so there is nothing to go on
    // to.
    page.controller()->play(2);
    EXPECT_FALSE(page.nextButton()->isEnabled());
    QTest::mouseClick(page.loopButton(), Qt::LeftButton);
    EXPECT_EQ(page.controller()->loopMode(), LoopMode::All);
    EXPECT_TRUE(page.nextButton()->isEnabled()); // wraps in "all"
    // From index 2 the next item in "all" is index 0.
    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    EXPECT_EQ(page.controller()->currentIndex(), 0);
    QTest::mouseClick(page.loopButton(), Qt::LeftButton);
    EXPECT_EQ(page.controller()->loopMode(), LoopMode::One);
    EXPECT_EQ(page.loopButton()->toolTip(), QStringLiteral("Loop: one"));
    QTest::mouseClick(page.loopButton(), Qt::LeftButton);
    EXPECT_EQ(page.controller()->loopMode(), LoopMode::Off);

    QTest::mouseClick(page.shuffleButton(), Qt::LeftButton);
    EXPECT_TRUE(page.controller()->shuffled());
    EXPECT_TRUE(page.shuffleButton()->isChecked());

    // The pause goes straight to the player and not through the button, which shows that the
    // button follows the player's own state.
    page.player()->setPaused(true);
    ASSERT_TRUE(waitUntil([&] { return page.playButtonState() == QStringLiteral("play"); }));
}

TEST_F(PlayerPages, RowsPlayRemoveAndReorder)
{
    AudioPlaylistPlayer page(localTones(3));
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.controller()->items().size() == 3; }));
    const QStringList before { page.controller()->items()[0].title, page.controller()->items()[1].title,
        page.controller()->items()[2].title };

    auto *view = static_cast<PlaylistView *>(page.playlistView());
    // The signal is emitted by hand in place of a real drag. Its second number counts rows before
    // the dragged one is taken out, so 3 means after the last of three.
    Q_EMIT view->rowDropped(0, 3); // dragged to the end: lands at index 2
    QStringList titles;
    for (int i = 0; i < view->count(); ++i)
        titles.append(view->item(i)->text());
    EXPECT_EQ(titles, (QStringList { before[1], before[2], before[0] }));
    EXPECT_EQ(page.controller()->currentIndex(), 2); // the playing item moved with its row

    view->setCurrentRow(0);
    // The rows now hold the old items 1, 2, 0. Deleting row 0 drops old item 1 and leaves 2, 0,
    // which is why row 0 is then compared with before[2].
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(page.controller()->items().size(), 2);
    EXPECT_EQ(view->count(), 2);
    EXPECT_EQ(view->item(0)->text(), before[2]);

    // Item views take mouse input on their viewport, and visualItemRect gives viewport
    // coordinates. The playing item was the last row, so the click has to move the current index
    // to 0.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(0)).center());
    EXPECT_EQ(page.controller()->currentIndex(), 0);
}

// The speed dialog and a row's menu open without a loop of their own, and a page closed while they
// are open (a navigation) takes them with it.
TEST_F(PlayerPages, ClosingThePageClosesItsDialogAndMenu)
{
    // Made on the heap because the test itself destroys the page while its dialog and menu are
    // still open.
    auto *page = new AudioPlaylistPlayer(localTones(2));
    page->resize(800, 700);
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->playlistView()->count() == 2; }));

    QTest::mouseClick(page->speedButton(), Qt::LeftButton);
    // A QPointer turns null when its object is deleted, so it can still be checked after the page
    // is gone. The lookup also proves that the dialog is a descendant of the page.
    QPointer<SliderDialog> dialog = page->findChild<SliderDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    dialog->slider()->setValue(dialog->slider()->maximum());
    // Applied while the dialog stays open.
    EXPECT_TRUE(waitUntil([&] { return qFuzzyCompare(page->player()->speed(), 1.5); }));

    auto *view = page->playlistView();
    const QPoint row = view->visualItemRect(view->item(1)).center();
    // The event carries the row's centre twice, in viewport and in global coordinates, because a
    // handler may use the first to find the row and the second to place the menu.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, row, view->viewport()->mapToGlobal(row));
    QCoreApplication::sendEvent(view->viewport(), &menuEvent);
    QPointer<QMenu> menu = view->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // Stops here on a wrong count, since first() on an empty list is not allowed.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Remove from playlist"));

    // Deleting a QObject deletes its children: the dialog hangs below the page and the menu below
    // the list view, so both pointers must be null at once, with no event loop in between.
    delete page;
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(menu.isNull());
}

// The row's menu removes the row it was opened on, once it is chosen.
TEST_F(PlayerPages, RowMenuRemovesItsRow)
{
    AudioPlaylistPlayer page(localTones(3));
    page.resize(800, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.playlistView()->count() == 3; }));
    auto *view = page.playlistView();
    // The menu is opened on row 1, so row 0 has to survive; a removal that took the first row
    // instead would show up here.
    const QString kept = view->item(0)->text();
    const QPoint row = view->visualItemRect(view->item(1)).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, row, view->viewport()->mapToGlobal(row));
    QCoreApplication::sendEvent(view->viewport(), &menuEvent);
    QPointer<QMenu> menu = view->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    // trigger() runs the action without a click on the popup, and so does not close it; close()
    // does that step by hand.
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_EQ(page.controller()->items().size(), 2);
    EXPECT_EQ(view->count(), 2);
    EXPECT_EQ(view->item(0)->text(), kept);
    // The menu may be deleted later from the event loop, so its end is waited for and not checked
    // at once.
    EXPECT_TRUE(waitUntil([&] { return menu.isNull(); }));
}

TEST_F(PlayerPages, FinishedNoticeShowsForOneSecond)
{
    // At 0.3 seconds the first tone runs out on its own shortly after the start, which brings up
    // the notice without any seeking.
    AudioPlaylistPlayer page(localTones(2, 0.3));
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.noticeLabel()->isVisible(); }));
    // Only the start is compared, because the rest of the name holds the length and the extension.
    EXPECT_TRUE(page.noticeLabel()->text().startsWith(QStringLiteral("Finished playing page-tone0")))
        << page.noticeLabel()->text().toStdString();
    EXPECT_EQ(page.noticeTimer()->interval(), 1000);
    EXPECT_TRUE(page.noticeTimer()->isActive());
    // QTimer::timeout is a private signal that code outside the class can't emit directly, so it
    // is invoked by name. The direct call saves the real second of waiting, and the label is
    // checked right after it.
    QMetaObject::invokeMethod(page.noticeTimer(), "timeout", Qt::DirectConnection);
    EXPECT_FALSE(page.noticeLabel()->isVisible());
}

TEST(SliderDialogs, TenStepsBetweenTheBoundsAppliedAtOnce)
{
    // Starts at -1, outside the range of both dialogs, so a callback that never ran can't look
    // like an applied value.
    double applied = -1;
    SliderDialog speed(QStringLiteral("Adjust speed"), 0.5, 1.5, 1.0, [&](double v) { applied = v; });
    // Ten steps over 0.5 to 1.5 make each step 0.1. Slider value 1 therefore means 0.5 + 0.1 =
    // 0.6, and the maximum means 1.5.
    EXPECT_EQ(speed.slider()->maximum() - speed.slider()->minimum(), 10);
    EXPECT_EQ(speed.valueText(), QStringLiteral("1.0"));
    speed.slider()->setValue(speed.slider()->maximum());
    EXPECT_DOUBLE_EQ(applied, 1.5);
    speed.slider()->setValue(1);
    EXPECT_DOUBLE_EQ(applied, 0.6);
    EXPECT_EQ(speed.valueText(), QStringLiteral("0.6"));

    // On a scale of 0 to 1 the start value 0.35 lies at 3.5 steps; it rounds up to step 4, which
    // reads 0.4.
    SliderDialog volume(QStringLiteral("Adjust volume"), 0.0, 1.0, 0.35, [&](double v) { applied = v; });
    EXPECT_EQ(volume.valueText(), QStringLiteral("0.4")); // snapped to the nearest step
}

TEST(SeekBar, ClampsToTheDurationAndShowsRemainingTime)
{
    AudioSeekBar bar;
    // 205400 ms is 3 minutes and 25.4 seconds; the text drops the fraction and shows 03:25.
    bar.setDuration(205400);
    bar.setPosition(0);
    EXPECT_EQ(bar.remainingText(), QStringLiteral("03:25"));
    // A position beyond the duration is held at 205400, so the remaining time is zero and not
    // negative.
    bar.setPosition(300000); // past the end
    EXPECT_EQ(bar.slider()->value(), 205400);
    EXPECT_EQ(bar.remainingText(), QStringLiteral("00:00"));
    qint64 asked = -1;
    QObject::connect(&bar, &AudioSeekBar::seekRequested, [&](qint64 ms) { asked = ms; });
    // Setting the slider down and up stands in for a drag of the handle. The bar shows 1000 while
    // the handle is held, and by the time it is released a seek to 1000 has been asked for.
    bar.slider()->setSliderDown(true);
    bar.slider()->setValue(1000);
    EXPECT_EQ(bar.shownPosition(), 1000);
    bar.slider()->setSliderDown(false);
    EXPECT_EQ(asked, 1000);
}

TEST_F(PlayerPages, VideoPictureIsDrawnNineSixteenthsHigh)
{
    // Replaces the fixture's choice, because the null video output would give no frames to look
    // at. It has to come before the page, whose player takes the defaults.
    useNullPlayerOutputs(true);
    MediaPlayerParams params;
    params.entry = entryFor(QStringLiteral("clip.mp4"), QStringLiteral("video"));
    params.sourceUrl = makeTestVideo(QStringLiteral("clip.mp4"), 3);
    MediaPlayerPage page(params);
    page.resize(640, 500);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !page.videoView()->lastFrame().isNull(); }));
    // The page is 640 wide, so the picture is 640 * 9 / 16 = 360 high, although the page itself
    // has 500 to give.
    EXPECT_EQ(page.videoView()->height(), 360);
    const QImage frame = page.videoView()->lastFrame();
    // Looks at every eighth pixel in both directions and counts those with a grey value above 40.
    // A frame of 640 by 360 would give 80 * 45 = 3600 samples, while a black one would count none.
    int lit = 0;
    for (int y = 0; y < frame.height(); y += 8)
        for (int x = 0; x < frame.width(); x += 8)
            lit += qGray(frame.pixel(x, y)) > 40;
    EXPECT_GT(lit, 100) << "the test picture should show, not black";
}

TEST_F(PlayerPages, APagePutOutOfSightStopsPlaying)
{
    // The preview's pager keeps the page it leaves: its sound must not play on unseen.
    MediaPlayerParams params;
    params.entry = entryFor(QStringLiteral("long-tone.wav"));
    // Thirty seconds is longer than the 20 second limit of one wait, so the tone should not reach
    // its end while the test waits for the pause.
    params.sourceUrl = makeToneFile(QStringLiteral("long-tone.wav"), 30);
    QStackedWidget pager;
    // The pager is the parent of both widgets and deletes them, so neither needs its own clean-up.
    auto *page = new MediaPlayerPage(params, &pager);
    pager.addWidget(page);
    pager.addWidget(new QWidget(&pager));
    pager.show();
    // A position above zero shows that playback has really begun; without it, the later pause
    // could be mistaken for a player that never started.
    ASSERT_TRUE(waitUntil([&] { return page->player()->positionMs() > 0; }));
    EXPECT_FALSE(page->player()->paused());
    // Switching the stack hides the first page without destroying it, so its player has to be
    // paused explicitly.
    pager.setCurrentIndex(1);
    EXPECT_TRUE(waitUntil([&] { return page->player()->paused(); }));
}

TEST_F(PlayerPages, ControlsHideWhilePlayingAndFullScreenToggles)
{
    MediaPlayerParams params;
    params.entry = entryFor(QStringLiteral("clip.mp4"), QStringLiteral("video"));
    params.sourceUrl = makeTestVideo(QStringLiteral("clip.mp4"), 3);
    MediaPlayerPage page(params);
    page.resize(640, 500);
    page.show();
    // show() alone must be enough to register the page as the shown one; no event loop has run
    // yet.
    EXPECT_EQ(MediaPlayerPage::shownPage(), &page);
    EXPECT_EQ(page.hideTimer()->interval(), 3000);
    // The length is known only after the player has opened the file, and the second half of the
    // time label depends on it.
    ASSERT_TRUE(waitUntil([&] { return page.player()->durationMs() > 0; }));
    EXPECT_TRUE(page.timeLabel()->text().endsWith(QStringLiteral(" / 00:03")));

    page.pointerActivity();
    EXPECT_TRUE(page.controlsVisible());
    EXPECT_TRUE(page.hideTimer()->isActive());
    // Fires the timer by hand so that the test need not sit through three seconds without pointer
    // movement.
    QMetaObject::invokeMethod(page.hideTimer(), "timeout", Qt::DirectConnection);
    EXPECT_FALSE(page.controlsVisible());
    page.pointerActivity();
    EXPECT_TRUE(page.controlsVisible());

    page.toggleFullScreen();
    EXPECT_TRUE(page.isFullScreen());
    // Checks the window that holds the video view, since it is the picture that has to fill the
    // screen.
    EXPECT_TRUE(page.videoView()->window()->isFullScreen());
    page.toggleFullScreen();
    EXPECT_FALSE(page.isFullScreen());
    // After leaving full screen the view must be back inside the page's own window, not left in a
    // separate one.
    EXPECT_EQ(page.videoView()->window(), page.window());
}

TEST_F(PlayerPages, OfflinePageNeedsTheCopy)
{
    const QString dir = makeTempDir();
    MediaPlayerParams params;
    params.entry = entryFor(QStringLiteral("song.wav"));
    params.sourceUrl = QStringLiteral("http://127.0.0.1:9/never-fetched.wav");
    params.offlinePage = true;
    // The folder exists but the file in it does not, so the page has a path and still no copy to
    // play. The error is expected straight after construction.
    params.offlineCopy = [&](const FileEntry &) { return dir + QStringLiteral("/missing"); };
    MediaPlayerPage missing(params);
    EXPECT_FALSE(missing.errorText().isEmpty());

    const QString tone = makeToneFile(QStringLiteral("offline.wav"), 3);
    // The source URL stays the one that must not be fetched, so a length of about 3 seconds can
    // only come from the local tone.
    params.offlineCopy = [&](const FileEntry &) { return tone; };
    MediaPlayerPage present(params);
    EXPECT_TRUE(present.errorText().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return present.player()->durationMs() > 2500; }));
}

namespace halvane {
// Declared here by hand, so the signature must match the definition; a difference would show up
// only when linking.
void registerMediaRoutes(RouteTable &, const AppServices &);
} // namespace halvane

TEST_F(PlayerPages, PlayListsOfAudioOpenThePlaylistPlayerAndMediaPagesTheMediaPlayer)
{
    StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:9"));
    // The profile state is one object for the whole process, so what is set here would stay for
    // later tests unless the end of this one clears it.
    ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
    PreviewViewerContext players;
    addMediaPlayers(players);
    AppServices services;
    // Services keep only a pointer to the players, so the context is declared first and outlives
    // both the services and the table.
    services.preview = &players;
    RouteTable table;
    registerMediaRoutes(table, services);
    const AudioPlaylistInputs tones = localTones(2);
    // The path is the same for both kinds of list; the entries passed with it decide which page is
    // chosen.
    const auto match = table.resolve(QStringLiteral("/play"), tones.entries);
    ASSERT_TRUE(match.has_value());
    // The built page has no other owner here, so the unique_ptr deletes it.
    std::unique_ptr<QWidget> page(table.build(*match));
    EXPECT_NE(qobject_cast<AudioPlaylistPlayer *>(page.get()), nullptr);

    FileEntryList mixed = tones.entries;
    // One video among the audio entries is enough to keep the playlist player from being chosen.
    mixed.append(entryFor(QStringLiteral("clip.mp4"), QStringLiteral("video")));
    std::unique_ptr<QWidget> preview(table.build(*table.resolve(QStringLiteral("/play"), mixed)));
    EXPECT_EQ(qobject_cast<AudioPlaylistPlayer *>(preview.get()), nullptr);

    const FileEntryPtr clip = entryFor(QStringLiteral("clip.mp4"), QStringLiteral("video"));
    std::unique_ptr<QWidget> player(
        players.makeMediaPlayer(*clip, makeTestVideo(QStringLiteral("clip.mp4"), 3), nullptr));
    EXPECT_NE(qobject_cast<MediaPlayerPage *>(player.get()), nullptr);
    // Puts the shared state back to no profiles and no current one.
    ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
}
