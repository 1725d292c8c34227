// The playlist player's rules without a player: the loop cycle, neighbours under shuffle and loop,
// the reorder index, the remaining-time text, URL queries kept out of logs, and item sources.
#include "media/players/audio_playlist_sources.h"
#include "media/players/mpv_log_text.h"
#include "media/players/playlist_order.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace halvane;

TEST(PlaylistOrder, LoopCycleIsOffAllOne)
{
    EXPECT_EQ(nextLoopMode(LoopMode::Off), LoopMode::All);
    EXPECT_EQ(nextLoopMode(LoopMode::All), LoopMode::One);
    EXPECT_EQ(nextLoopMode(LoopMode::One), LoopMode::Off);
}

TEST(PlaylistOrder, NeighboursInListOrder)
{
    const PlaylistOrder order(3);
    struct Case {
        int current;
        LoopMode loop;
        std::optional<int> previous, next;
    };
    // Each row gives the current index, the loop mode, and the expected previous and next. Off has
    // no neighbour beyond either end, All wraps (2 goes on to 0, and 0 goes back to 2), and One
    // stays on the same index in both directions.
    const Case cases[] = {
        { 0, LoopMode::Off, std::nullopt, 1 },
        { 2, LoopMode::Off, 1, std::nullopt },
        { 2, LoopMode::All, 1, 0 },
        { 0, LoopMode::All, 2, 1 },
        { 1, LoopMode::One, 1, 1 },
        { 2, LoopMode::One, 2, 2 },
    };
    for (const Case &c : cases) {
        // Adds the current index to a failure message, since all rows share the same two checks.
        SCOPED_TRACE(c.current);
        EXPECT_EQ(order.previous(c.current, c.loop), c.previous);
        EXPECT_EQ(order.next(c.current, c.loop), c.next);
    }
    const PlaylistOrder single(1);
    EXPECT_EQ(single.next(0, LoopMode::Off), std::nullopt);
    // With a single item, All wraps onto that item, while Off ends after it.
    EXPECT_EQ(single.next(0, LoopMode::All), 0);
}

TEST(PlaylistOrder, ShuffleFollowsItsOwnOrderAndWrapsInAll)
{
    PlaylistOrder order(6);
    // The seed is set before shuffling, so that the same order comes out on every run.
    order.setShuffleSeed(7);
    order.setShuffled(true, 3);
    const std::vector<int> shuffled = order.order();
    ASSERT_EQ(shuffled.size(), 6u);
    EXPECT_EQ(shuffled.front(), 3); // the playing item stays first
    // Nothing may be lost or doubled by the shuffle. This form of is_permutation reads as many
    // values from the second range as the first one has, which the size check above makes right.
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), std::vector<int> { 0, 1, 2, 3, 4, 5 }.begin()));
    // Walks each neighbouring pair in both directions, so next and previous have to be exact
    // opposites. Writing i + 1 < size also avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < shuffled.size(); ++i) {
        EXPECT_EQ(order.next(shuffled[i], LoopMode::Off), shuffled[i + 1]);
        EXPECT_EQ(order.previous(shuffled[i + 1], LoopMode::Off), shuffled[i]);
    }
    EXPECT_EQ(order.next(shuffled.back(), LoopMode::Off), std::nullopt);
    EXPECT_EQ(order.next(shuffled.back(), LoopMode::All), shuffled.front());
    EXPECT_EQ(order.previous(shuffled.front(), LoopMode::All), shuffled.back());

    // Turning shuffle off brings back plain list order and forgets the shuffled one.
    order.setShuffled(false);
    EXPECT_EQ(order.order(), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
}

TEST(PlaylistOrder, RemoveAndMoveKeepTheShuffleOnTheSameItems)
{
    PlaylistOrder order(4);
    order.setShuffleSeed(1);
    order.setShuffled(true, 0);
    // Name items by their list index before the change and follow them through it.
    std::vector<char> list = { 'a', 'b', 'c', 'd' };
    // The order holds list indices, and those change when the list does. Turning them into letters
    // gives a sequence that can be compared before and after.
    std::vector<char> before;
    for (int i : order.order())
        before.push_back(list[i]);

    // The move renumbers the indices as 0 to 2, 1 to 0 and 2 to 1, while 3 stays. A play order of
    // 0 2 1 3 would thus become 2 1 0 3, which still names a c b d.
    order.move(0, 2); // a b c d → b c a d
    list = { 'b', 'c', 'a', 'd' };
    std::vector<char> after;
    for (int i : order.order())
        after.push_back(list[i]);
    EXPECT_EQ(after, before);

    // After the move index 1 is 'c'. Its entry leaves the order and higher indices drop by one, so
    // 'a' goes from 2 to 1 and 'd' from 3 to 2.
    order.removeAt(1); // drop 'c'
    list = { 'b', 'a', 'd' };
    after.clear();
    for (int i : order.order())
        after.push_back(list[i]);
    // The expected sequence loses the same letter, and the others must keep their relative order.
    before.erase(std::find(before.begin(), before.end(), 'c'));
    EXPECT_EQ(after, before);
}

TEST(PlaylistOrder, WithoutShuffleTheListOrderPlays)
{
    PlaylistOrder order(4);
    // Without shuffle the order is simply the positions, so moving an item leaves it at 0 1 2 3.
    order.move(0, 3);
    EXPECT_EQ(order.order(), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(indexAfterMove(0, 0, 3), 3);
    // Taking row 0 out and putting it at 3 shifts the rows between down by one, so 2 becomes 1. In
    // the other direction, putting row 3 at 0 pushes 1 up to 2.
    EXPECT_EQ(indexAfterMove(2, 0, 3), 1);
    EXPECT_EQ(indexAfterMove(1, 3, 0), 2);
    EXPECT_EQ(indexAfterMove(3, 3, 0), 0);
}

TEST(PlaylistOrder, DroppedRowIndex)
{
    EXPECT_EQ(reorderTargetIndex(0, 3), 2); // moving down: one less
    // A drop on the gap just below row 1 gives 2 - 1 = 1, its own place, so nothing moves.
    EXPECT_EQ(reorderTargetIndex(1, 2), 1);
    EXPECT_EQ(reorderTargetIndex(3, 0), 0); // moving up: the drop index
    EXPECT_EQ(reorderTargetIndex(2, 2), 2);
}

TEST(PlaylistOrder, RemainingTimeText)
{
    struct Case {
        qint64 duration, position;
        const char *text;
    };
    // Hours appear only when there are any and are not padded, while minutes and seconds have two
    // digits. In the third row 300000 - 94600 leaves 205400 ms, the same 03:25 as in the first.
    const Case cases[] = {
        { 205400, 0, "03:25" },
        { 3805000, 0, "1:03:25" },
        { 300000, 94600, "03:25" },
        { 36005000, 0, "10:00:05" },
        { 0, 0, "00:00" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(remainingTimeText(c.duration, c.position), QString::fromLatin1(c.text)) << c.duration;
    // This format keeps the fraction in six digits: the 400 ms left after 3:25 become .400000.
    EXPECT_EQ(durationText(205400), QStringLiteral("0:03:25.400000"));
}

TEST(MpvLogText, UrlQueriesAndFragmentsAreDropped)
{
    struct Case {
        const char *in, *out;
    };
    // The cut runs from the first ? or # of a URL to the next space or quote, so the words around
    // it stay. Text with no scheme in front, such as "?key=1" alone or a file path, is left as it
    // is.
    const Case cases[] = {
        { "Opening http://127.0.0.1:11551/?apiurl=x&key=SECRET&token=T failed",
            "Opening http://127.0.0.1:11551/ failed" },
        { "https://s3.example/b/k.mp3?X-Amz-Signature=abc", "https://s3.example/b/k.mp3" },
        { "link https://app/#sharekey and 'http://h/p?q=1'", "link https://app/ and 'http://h/p'" },
        { "no url here ?key=1", "no url here ?key=1" },
        { "/home/u/file.mp3", "/home/u/file.mp3" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(stripUrlQueries(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
}

namespace {

FileEntryPtr audioEntry(const QString &key)
{
    FileEntry e;
    e.id = key;
    // Takes the part after the last slash, so "music/a.mp3" is named "a.mp3".
    e.name = key.section(QLatin1Char('/'), -1);
    e.type = QStringLiteral("audio");
    return makeFileEntry(std::move(e));
}

} // namespace

TEST(AudioPlaylistSources, SingleEntryPlaysThePreparedUrlWithoutANewProbe)
{
    // Counts calls of the callback; it must stay at zero, because a single entry already has a
    // prepared URL.
    int probes = 0;
    AudioPlaylistInputs inputs;
    inputs.entries = { audioEntry(QStringLiteral("music/a.mp3")) };
    inputs.singleSourceUrl = QStringLiteral("http://127.0.0.1:11551/?apiurl=x&token=t");
    inputs.playbackUrl = [&](const FileEntry &) {
        ++probes;
        return QStringLiteral("probed");
    };
    const auto items = buildAudioPlaylist(inputs);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0], (AudioPlaylistItem { QStringLiteral("music/a.mp3"), QStringLiteral("a.mp3"), inputs.singleSourceUrl }));
    EXPECT_EQ(probes, 0);
}

TEST(AudioPlaylistSources, SeveralEntriesEachGetTheirOwnPlaybackUrl)
{
    AudioPlaylistInputs inputs;
    inputs.entries = { audioEntry(QStringLiteral("a.mp3")), audioEntry(QStringLiteral("b.mp3")) };
    // Set on purpose although there are two entries: this text must not turn up as the source of
    // either item.
    inputs.singleSourceUrl = QStringLiteral("unused");
    inputs.playbackUrl = [](const FileEntry &e) { return QStringLiteral("url-of-") + e.id; };
    const auto items = buildAudioPlaylist(inputs);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].source, QStringLiteral("url-of-a.mp3"));
    EXPECT_EQ(items[1].source, QStringLiteral("url-of-b.mp3"));
}

TEST(AudioPlaylistSources, OfflinePagesPlayCopiesAndDropMissingOnes)
{
    const QString dir = test::makeTempDir();
    // Only the copy of a.mp3 exists. The callback below maps each id to its first letter, so b.mp3
    // points to a missing "/b" and its entry is dropped.
    test::writeFile(dir + QStringLiteral("/a"), "x");
    AudioPlaylistInputs inputs;
    inputs.offlinePage = true;
    inputs.entries = { audioEntry(QStringLiteral("a.mp3")), audioEntry(QStringLiteral("b.mp3")) };
    inputs.offlineCopy = [&](const FileEntry &e) { return dir + QLatin1Char('/') + e.id.left(1); };
    // Throws if it is called at all, so any attempt to get a network URL on an offline page fails
    // the test.
    inputs.playbackUrl = [](const FileEntry &) -> QString { throw std::logic_error("no network on offline pages"); };
    const auto items = buildAudioPlaylist(inputs);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].source, dir + QStringLiteral("/a"));
}
