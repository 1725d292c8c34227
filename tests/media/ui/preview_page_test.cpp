// The preview page: its page list, arrows and keys, the viewer each page gets, and the source the
// media player is handed.
#include "../sample_entries.h"
#include "preview_fakes.h"
#include "shell/ui/routing/app_services.h"

#include "browser/browser_controller.h"
#include "browser/operations/storage_operations.h"
#include "media/ui/image_page.h"
#include "media/ui/pdf_viewer_page.h"
#include "media/ui/preview_not_available_card.h"
#include "media/ui/preview_page.h"
#include "media/ui/preview_routes.h"
#include "media/ui/text_viewer_page.h"
#include "media/ui/zoomable_image_view.h"
#include "shell/filebrowser/file_browser_context.h"
#include "shell/ui/routing/route_table.h"
#include "support/test_env.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The order of the keys is the page order, so the index a test expects is the position of the key
// in its list.
FileEntryList listingOf(const QStringList &keys)
{
    FileEntryList list;
    for (const QString &key : keys)
        list << sampleEntry(key);
    return list;
}

PreviewParams paramsFor(const QString &key)
{
    PreviewParams params;
    params.key = key;
    return params;
}

// A context whose content never answers: pages stay as they were built.
RecordingPreview quietPreview()
{
    RecordingPreview preview;
    // A default-constructed QFuture is already canceled and holds no result, so image pages get no
    // file from it. Text is answered at once, because the text pages in these tests have to finish
    // loading.
    preview.context.content.loadThumbnail = [](const FileEntry &, bool) { return QFuture<CachedMediaFile>(); };
    preview.context.content.loadText = [](const FileEntry &) { return QtFuture::makeReadyFuture(QStringLiteral("text")); };
    return preview;
}

// The viewer inside the current page's holder.
template<typename Viewer>
Viewer *currentViewer(const PreviewPage &page)
{
    // The current widget may itself be the viewer or only hold it. It is tested first because
    // findChild looks at descendants and not at the widget it is called on. With no current page
    // the result is null.
    QWidget *widget = page.currentPageWidget();
    if (auto *viewer = qobject_cast<Viewer *>(widget))
        return viewer;
    return widget ? widget->findChild<Viewer *>() : nullptr;
}

} // namespace

// Walks a three-page listing from end to end, by key and by button, checking index and arrows on
// the way.
TEST(PreviewPageTest, ArrowsFollowThePositionAndKeysPage)
{
    RecordingPreview preview = quietPreview();
    // The PDF sits between two images so that paging also has to change the viewer type.
    const FileEntryList listing = listingOf({ QStringLiteral("a.jpg"), QStringLiteral("b.pdf"), QStringLiteral("c.jpg") });
    PreviewPage page(paramsFor(QStringLiteral("a.jpg")), listing, preview.context);
    page.resize(1000, 700);
    // isVisible is true only for a widget whose ancestors are shown too, so the arrow checks need
    // the page on screen first.
    page.show();
    EXPECT_EQ(page.currentIndex(), 0);
    EXPECT_EQ(page.title(), u"a.jpg");
    EXPECT_FALSE(page.previousButton()->isVisible());
    EXPECT_TRUE(page.nextButton()->isVisible());
    EXPECT_NE(currentViewer<ImagePage>(page), nullptr);

    // The index goes from 0 to 1 by key and from 1 to 2 by button. A further Right at the last
    // page leaves it at 2, so paging does not wrap round, and Left brings it back to 1.
    QTest::keyClick(&page, Qt::Key_Right);
    EXPECT_EQ(page.currentIndex(), 1);
    EXPECT_NE(currentViewer<PdfViewerPage>(page), nullptr);
    EXPECT_TRUE(page.previousButton()->isVisible() && page.nextButton()->isVisible());
    page.nextButton()->click();
    EXPECT_EQ(page.currentIndex(), 2);
    EXPECT_TRUE(page.previousButton()->isVisible());
    EXPECT_FALSE(page.nextButton()->isVisible());
    QTest::keyClick(&page, Qt::Key_Right);
    EXPECT_EQ(page.currentIndex(), 2);
    QTest::keyClick(&page, Qt::Key_Left);
    EXPECT_EQ(page.currentIndex(), 1);

    // The spy starts after the paging above, so its count covers Escape and the button click
    // alone: one, then two.
    QSignalSpy closed(&page, &PreviewPage::closeRequested);
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    // A visible way back, found by its name.
    QToolButton *close = nullptr;
    // The pointer stays null if no button carries the name, and the assertion after the loop stops
    // the test before it is used.
    for (auto *button : page.findChildren<QToolButton *>())
        if (button->accessibleName() == QStringLiteral("Close preview"))
            close = button;
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isVisible());
    close->click();
    EXPECT_EQ(closed.count(), 2);
}

TEST(PreviewPageTest, OnePageAtAVersionAndArrowsHiddenOnMediaPagesOnly)
{
    RecordingPreview preview = quietPreview();
    const FileEntryList listing = listingOf({ QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.txt") });
    PreviewParams atVersion = paramsFor(QStringLiteral("b.jpg"));
    // A version id narrows the preview to that one object: the listing has three entries, yet the
    // page count is 1 and there is nowhere for the arrows to lead.
    atVersion.versionId = QStringLiteral("v1");
    PreviewPage single(atVersion, listing, preview.context);
    single.show();
    EXPECT_EQ(single.pageCount(), 1);
    EXPECT_FALSE(single.previousButton()->isVisible() || single.nextButton()->isVisible());

    // Starts on b.jpg at index 1, with a neighbour on both sides, so the hidden arrows can only be
    // due to the flag and not to the position.
    PreviewParams noArrows = paramsFor(QStringLiteral("b.jpg"));
    noArrows.disableLeftRightArrowOverlay = true;
    PreviewPage page(noArrows, listing, preview.context);
    page.show();
    EXPECT_FALSE(page.previousButton()->isVisible() || page.nextButton()->isVisible());
    // Keyboard paging still works, and on the text page the arrows are back.
    QTest::keyClick(&page, Qt::Key_Right);
    // Index 2 is c.txt. It is the last page, so the previous arrow is the one that can show there.
    EXPECT_EQ(page.currentIndex(), 2);
    EXPECT_TRUE(page.previousButton()->isVisible());
    // There the keys belong to the editor.
    EXPECT_FALSE(page.flags().keyboardHandling);
    // Left would page back to index 1 if the preview still handled keys here. It stays at 2, which
    // leaves the arrow button as the way out of a text page.
    QTest::keyClick(&page, Qt::Key_Left);
    EXPECT_EQ(page.currentIndex(), 2);
}

TEST(PreviewPageTest, AKeyNotInTheListingCloses)
{
    RecordingPreview preview = quietPreview();
    PreviewPage page(paramsFor(QStringLiteral("zzz.jpg")), listingOf({ QStringLiteral("a.jpg") }), preview.context);
    // The spy can attach only once the constructor has returned, so the signal has to be emitted
    // later, from the event loop. The wait runs that loop for up to two seconds; a signal sent
    // during construction would be missed and fail the test.
    QSignalSpy closed(&page, &PreviewPage::closeRequested);
    EXPECT_TRUE(closed.wait(2000));
}

TEST(PreviewPageTest, ViewerByTypeRefusalsAndForcedText)
{
    RecordingPreview preview = quietPreview();
    // Each row is one file opened alone, with the kind of page it must produce. doc.docx appears
    // twice to show that the forced text preview overrides the refusal card. The film is the one
    // row that sets the rclone flag.
    const struct
    {
        const char *key;
        qint64 size;
        bool rclone;
        bool forceText;
        const char *shows;
    } cases[] = {
        { "doc.docx", 100, false, false, "card" },
        { "doc.docx", 100, false, true, "text" },
        { "sheet.xlsx", 100, false, false, "card" },
        { "photo.heic", 100, false, false, "icon" },
        { "notes.md", 100, false, false, "text" },
        { "film.mp4", 50000001, true, false, "icon" },
    };
    for (const auto &c : cases) {
        // The context is shared by all rows, so the flag is written on each turn. The page built
        // from it lives inside the loop body and is gone before the next row changes the flag.
        preview.context.isRclone = c.rclone;
        PreviewParams params = paramsFor(QString::fromLatin1(c.key));
        params.forceTextPreview = c.forceText;
        PreviewPage page(params, { sampleEntry(QString::fromLatin1(c.key), c.size) }, preview.context);
        const QString shows = QString::fromLatin1(c.shows);
        if (shows == u"card") {
            // An assertion rather than an expectation, because the next line dereferences the
            // card.
            ASSERT_NE(currentViewer<PreviewNotAvailableCard>(page), nullptr) << c.key;
            EXPECT_EQ(currentViewer<PreviewNotAvailableCard>(page)->message(), u"File preview not available");
        } else if (shows == u"text") {
            EXPECT_NE(currentViewer<TextViewerPage>(page), nullptr) << c.key;
        } else {
            // The icon page has no viewer class to look for, so it is recognised by elimination:
            // neither text viewer nor card, but a label 74 pixels wide.
            EXPECT_EQ(currentViewer<TextViewerPage>(page), nullptr) << c.key;
            EXPECT_EQ(currentViewer<PreviewNotAvailableCard>(page), nullptr) << c.key;
            ASSERT_NE(page.currentPageWidget()->findChild<QLabel *>(), nullptr) << c.key;
            EXPECT_EQ(page.currentPageWidget()->findChild<QLabel *>()->width(), 74);
        }
    }
}

TEST(PreviewPageTest, MediaPagesGetTheirSourceAndFTogglesFullScreen)
{
    RecordingPreview preview = quietPreview();
    QStringList playerSources;
    QWidget *lastPlayer = nullptr;
    int fullScreens = 0;
    preview.context.makeMediaPlayer = [&](const FileEntry &, const QString &source, QWidget *parent) {
        playerSources << source;
        lastPlayer = new QWidget(parent);
        return lastPlayer;
    };
    // Only a call with a real player counts, so pressing F without one would leave the counter at
    // 0.
    preview.context.toggleFullScreen = [&](QWidget *player) { fullScreens += player != nullptr; };
    // The entry's id ends the URL, so the result shows which entry was asked for: song.mp3 gives a
    // URL ending in apiurl=song.mp3.
    preview.context.content.playbackUrl = [](const FileEntry &entry) {
        return QtFuture::makeReadyFuture(QStringLiteral("http://127.0.0.1:11551/?apiurl=") + entry.id);
    };
    FileEntryList listing = listingOf({ QStringLiteral("song.mp3"), QStringLiteral("clip.mp4") });
    // The second entry already has a URL. The player must be given this one, and a call to
    // playbackUrl would show up as a different source.
    listing[1]->mediaUrl = QStringLiteral("stored-url");
    PreviewPage page(paramsFor(QStringLiteral("song.mp3")), listing, preview.context);
    page.show();
    // The source may arrive through the event loop, so the test waits for the first player. The
    // checks that follow index into the list and need it to be non-empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playerSources.isEmpty(); }, 5000));
    EXPECT_EQ(playerSources, QStringList { QStringLiteral("http://127.0.0.1:11551/?apiurl=song.mp3") });
    // The URL that was fetched is also stored on the page's entry, the same field that clip.mp4
    // had filled beforehand.
    EXPECT_EQ(page.entries()[0]->mediaUrl, playerSources[0]);
    QTest::keyClick(&page, Qt::Key_F);
    EXPECT_EQ(fullScreens, 1);
    // No wait follows this key press: with a stored URL the player has to exist as soon as the key
    // is handled.
    QTest::keyClick(&page, Qt::Key_Right);
    EXPECT_EQ(playerSources.last(), u"stored-url");

    // rclone: the whole file into the ".file" cache first, then its path.
    preview.context.isRclone = true;
    QString downloadedTo;
    // The fake reports the destination it was given as the downloaded path. Finding that same path
    // among the player sources proves that the player got the local file and not a playback URL.
    preview.context.content.downloadForOpening = [&](const FileEntry &, const QString &destination) {
        downloadedTo = destination;
        return QtFuture::makeReadyFuture(destination);
    };
    PreviewPage rclone(paramsFor(QStringLiteral("clip.mp4")), listingOf({ QStringLiteral("clip.mp4") }), preview.context);
    // The destination is noted when the download is requested and the player is made after that,
    // so both are awaited. The list still holds the first page's sources, which is why the last
    // one is compared and not merely its presence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !downloadedTo.isEmpty() && playerSources.last() == downloadedTo; }, 5000));
    EXPECT_TRUE(downloadedTo.contains(u"/.file/"));
}

// The listing argument is empty, so both pages and the title have to come from the playlist
// parameters.
TEST(PreviewPageTest, PlaylistTitle)
{
    RecordingPreview preview = quietPreview();
    PreviewPage page(previewParamsForPlaylist(listingOf({ QStringLiteral("a.mp3"), QStringLiteral("b.mp3") })), {},
        preview.context);
    EXPECT_EQ(page.title(), u"Audio playlist");
    EXPECT_EQ(page.pageCount(), 2);
}

TEST(PreviewPageTest, TheRoutesBuildThePageFromTheListing)
{
    RouteTable table;
    registerMediaRoutes(table, AppServices {});
    // The listing handed over here is shared state that the route reads when it builds the page.
    // The test clears it at the end so that later tests do not open on these files.
    setPreviewListing({ listingOf({ QStringLiteral("a b/x.jpg"), QStringLiteral("a b/y.txt") }), true, false });
    // The path has to be decoded before the lookup: a%20b/y.txt must match the key with a space in
    // it. The version id in the query then reduces the two-file listing to one page.
    const auto match = table.resolve(QStringLiteral("/preview/a%20b/y.txt?versionId=v9&disableEdit"));
    ASSERT_TRUE(match);
    // The caller owns the widget that build returns, hence the unique_ptr here and for the player
    // below.
    std::unique_ptr<QWidget> built(table.build(*match));
    auto *page = qobject_cast<PreviewPage *>(built.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageCount(), 1);
    // The version from the query ends up on the entry itself, so code that receives only the entry
    // still knows which version to read.
    EXPECT_EQ(page->entries()[0]->versionId, u"v9");
    EXPECT_FALSE(table.options(match->pattern).showsNavigation);

    // A playlist has no key in its path. Its files travel as the second argument of resolve, and
    // the preview listing set above plays no part.
    const auto play = table.resolve(QStringLiteral("/play"), listingOf({ QStringLiteral("s1.mp3"), QStringLiteral("s2.mp3") }));
    ASSERT_TRUE(play);
    std::unique_ptr<QWidget> player(table.build(*play));
    EXPECT_EQ(qobject_cast<PreviewPage *>(player.get())->title(), u"Audio playlist");
    setPreviewListing({});
}

// Opened from a row's tap, with no listing handed over for the file: the preview moves through the
// files of the page it was opened from.
TEST(PreviewPageTest, APreviewFromARowMovesThroughThatPagesFiles)
{
    RouteTable table;
    registerMediaRoutes(table, AppServices {});
    // A leftover listing from another folder, without b.jpg in it. It must be passed over in
    // favour of the browser's own files; otherwise the page count would not be 3.
    setPreviewListing({ listingOf({ QStringLiteral("elsewhere/old.jpg") }), false, false });
    // Declared before the browser because the browser is given its address and must be destroyed
    // first.
    StorageOperations operations;
    BrowserController browser(BrowserServices { .storageOperations = &operations });
    // The installed context is global, so it is kept here and put back at the end, before the
    // local browser goes out of scope.
    const FileBrowserContext saved = FileBrowserContext::current();
    FileBrowserContext::install(&browser, nullptr);
    auto page = std::make_shared<RootPageSource>();
    // These are the entries shown by the active page. b.jpg is the second of three, hence index 1
    // below, and Right leads to c.jpg.
    page->visibleEntries
        = listingOf({ QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") });
    browser.setActiveListing(page);

    std::unique_ptr<QWidget> built(table.build(*table.resolve(QStringLiteral("/preview/b.jpg"))));
    auto *preview = qobject_cast<PreviewPage *>(built.get());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->pageCount(), 3);
    EXPECT_EQ(preview->currentIndex(), 1);
    preview->show();
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(preview->title(), u"c.jpg");
    // The preview is destroyed while the context it was built under is still installed; only then
    // is the saved one restored.
    built.reset();
    FileBrowserContext::install(saved.browser, saved.clipboard, saved.fileIndex);
    setPreviewListing({});
}

// Escape must not throw away an edit in progress, whether the key reaches the editor or the page.
TEST(PreviewPageTest, EscapeOnATextPageClosesOnlyWhileNothingIsEdited)
{
    RecordingPreview preview = quietPreview();
    PreviewPage page(paramsFor(QStringLiteral("notes.txt")), listingOf({ QStringLiteral("notes.txt") }), preview.context);
    page.show();
    auto *text = currentViewer<TextViewerPage>(page);
    ASSERT_NE(text, nullptr);
    // Editing starts from the loaded text, so the button is clicked only once loading is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text->isLoading(); }, 5000));
    QSignalSpy closed(&page, &PreviewPage::closeRequested);
    text->actionButton()->click();
    ASSERT_TRUE(text->isEditing());
    // Escape goes to the editor first, as it does for a user who is typing, and then to the page
    // directly. Neither may emit the close signal while the editor is open.
    QTest::keyClick(text->editor(), Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 0);
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 0);

    // With editing disabled there is no action button at all, so no edit can be under way and
    // Escape closes at once.
    PreviewParams readOnly = paramsFor(QStringLiteral("notes.txt"));
    readOnly.disableEdit = true;
    PreviewPage viewOnly(readOnly, listingOf({ QStringLiteral("notes.txt") }), preview.context);
    viewOnly.show();
    EXPECT_EQ(currentViewer<TextViewerPage>(viewOnly)->actionButton(), nullptr);
    QSignalSpy viewClosed(&viewOnly, &PreviewPage::closeRequested);
    QTest::keyClick(&viewOnly, Qt::Key_Escape);
    EXPECT_EQ(viewClosed.count(), 1);
}

TEST(PreviewPageTest, SidewaysSwipePagesUnlessTheImageIsZoomedIn)
{
    // A real picture on disk is needed: zooming works on the image view, which the test uses only
    // once the page has reached its raster state.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const QString dir = makeTempDir(QStringLiteral("swipe"));
    picture.save(dir + QStringLiteral("/a.png"));
    RecordingPreview preview;
    preview.context.content.loadThumbnail = [&](const FileEntry &, bool) {
        return QtFuture::makeReadyFuture(CachedMediaFile { dir + QStringLiteral("/a.png"), std::nullopt });
    };
    PreviewPage page(paramsFor(QStringLiteral("a.png")), listingOf({ QStringLiteral("a.png"), QStringLiteral("b.png") }),
        preview.context);
    page.resize(800, 600);
    page.show();
    // The movement is given as a horizontal angle delta, with an empty pixel delta. sendEvent
    // delivers the event before it returns, so the index can be read straight after a swipe.
    const auto swipe = [&](int dx) {
        QWheelEvent event(QPointF(400, 300), page.mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(dx, 0), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&page, &event);
    };
    auto *image = currentViewer<ImagePage>(page);
    // The load must be complete before the zoom is set, since the view is dereferenced on the next
    // line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == ImagePage::State::raster; }, 5000));
    image->imageView()->setZoom(2.0, QPointF(10, 10));
    // This is twice the distance that pages later on, yet the index stays at 0 because the image
    // is zoomed in.
    swipe(-240);
    EXPECT_EQ(page.currentIndex(), 0);
    image->imageView()->resetZoom();
    // Small movements add up: -60 alone does nothing, and the second -60 brings the sum to -120
    // and moves to index 1. The first one staying put also shows that the -240 made while zoomed
    // was not kept.
    swipe(-60);
    EXPECT_EQ(page.currentIndex(), 0);
    swipe(-60);
    EXPECT_EQ(page.currentIndex(), 1);
    // A single movement of 120 the other way is enough to go back to index 0.
    swipe(120);
    EXPECT_EQ(page.currentIndex(), 0);
}
