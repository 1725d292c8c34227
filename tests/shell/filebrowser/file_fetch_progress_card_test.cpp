// The fetch card's texts and bar, its cancel, and its place in the loading overlay.
#include "browser/entries/entry_completion.h"
#include "shell/filebrowser/ui/file_fetch_progress_card.h"
#include "shell/ui/feedback/loading_overlay.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace halvane {
namespace {

// Leaving size empty gives an entry of unknown size, which the card treats differently from one
// with a known total.
FileEntry entryOfSize(std::optional<qint64> size)
{
    FileEntry entry;
    entry.id = QStringLiteral("reports/quarterly figures.pdf");
    entry.name = QStringLiteral("quarterly figures.pdf");
    entry.type = QStringLiteral("pdf");
    entry.file_size = size;
    return entry;
}

TEST(FileFetchProgressCardTest, LineShowsLoadedOfTotalAndTheBar)
{
    struct Case
    {
        std::optional<qint64> loaded;
        QString text;
        int percent;
    };
    // The percentage is cut, not rounded: 1234567 of 2000000 is 61.7% and shows 61, and 1999999
    // shows 99. The amount is rounded, so 1999999 reads "2.00 MB", while exactly 2000000 reads "2
    // MB".
    const QList<Case> cases { { std::nullopt, "0 B of 2 MB (0%) loaded", 0 },
        { 1234567, "1.23 MB of 2 MB (61%) loaded", 61 }, { 1999999, "2.00 MB of 2 MB (99%) loaded", 99 },
        { 2000000, "2 MB of 2 MB (100%) loaded", 100 } };
    for (const Case &test : cases) {
        FileFetchProgressCard card(entryOfSize(2000000), {});
        // The case without a value skips this call, so it checks the text the card has before any
        // progress arrives.
        if (test.loaded)
            card.line()->setLoadedBytes(*test.loaded);
        EXPECT_EQ(card.line()->text(), test.text);
        EXPECT_EQ(card.line()->barPercent(), test.percent) << test.text.toStdString();
        EXPECT_EQ(card.nameText(), "quarterly figures.pdf");
    }
}

TEST(FileFetchProgressCardTest, EntryWithoutSizeShowsNameAndCloseOnly)
{
    // A missing size and a size of 0 must behave alike, since neither gives a total to take a
    // percentage of.
    for (const std::optional<qint64> size : { std::optional<qint64>(), std::optional<qint64>(0) }) {
        int cancels = 0;
        FileFetchProgressCard card(entryOfSize(size), [&] { ++cancels; });
        // Progress still arrives for such an entry, but it must not bring up a line or a bar.
        card.line()->setLoadedBytes(500);
        EXPECT_EQ(card.line()->text(), QString());
        EXPECT_FALSE(card.line()->barPercent());
        EXPECT_EQ(card.nameText(), "quarterly figures.pdf");
        QTest::mouseClick(card.closeButton(), Qt::LeftButton);
        EXPECT_EQ(cancels, 1);
    }
}

TEST(FileFetchProgressCardTest, OverlayCarriesTheCardUntilTheFrameAfterClose)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    (void)showLoadingOverlay({ .context = &window });
    hideLoadingOverlay();

    bool cancelled = false;
    const OpenFetchCard handle = showFileFetchProgressCard(entryOfSize(2000000), [&] { cancelled = true; });
    ASSERT_TRUE(loadingOverlayShown());
    auto *card = currentLoadingOverlay()->findChild<FileFetchProgressCard *>();
    ASSERT_TRUE(card);
    handle.progress(1234567);
    EXPECT_EQ(card->line()->text(), "1.23 MB of 2 MB (61%) loaded");
    // The click just runs the cancel callback; the test still closes the overlay itself through
    // the handle.
    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(cancelled);

    handle.close();
    EXPECT_TRUE(loadingOverlayShown()) << "hidden after the current frame";
    // The result is not used because the next line checks the same condition. The card pointer is
    // left alone from here on, as the overlay is going away.
    QTest::qWaitFor([] { return !loadingOverlayShown(); }, 2000);
    EXPECT_FALSE(loadingOverlayShown());
}

} // namespace
} // namespace halvane
