// The image, PDF and text viewers: where each takes its content from, what it shows while loading,
// on failure and when done, and the text editor's save.
#include "preview_fakes.h"
#include "../sample_entries.h"

#include "media/ui/horizontal_pdf_view.h"
#include "media/ui/image_page.h"
#include "media/ui/pdf_viewer_page.h"
#include "media/ui/preview_not_available_card.h"
#include "media/ui/text_viewer_page.h"
#include "media/ui/zoomable_image_view.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPromise>
#include <QPdfWriter>
#include <QTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Writes a real PDF, as the viewer has to open and render it.
QString writePdf(int pages)
{
    const QString path = makeTempDir(QStringLiteral("pdf")) + QStringLiteral("/doc.pdf");
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer already has its first page when painting starts, so a new one is begun only
        // before the later pages: three pages take two calls.
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(i + 1));
    }
    // Ending the painter completes the document. Without it the file would still be unfinished
    // when the path is handed out.
    painter.end();
    return path;
}

// Runs the event loop until the widget reports that it has settled, for at most ten seconds. The
// connection is made here, so an earlier signal goes unseen: call it before the event loop has had
// a chance to run, or check the state first.
template<typename Widget>
bool settle(Widget &widget)
{
    bool done = false;
    QObject::connect(&widget, &Widget::settled, [&] { done = true; });
    return QTest::qWaitFor([&] { return done; }, 10000);
}

} // namespace

TEST(ImagePageTest, ShowsRasterSvgOrTheBrokenIcon)
{
    const QString dir = makeTempDir(QStringLiteral("img"));
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(dir + QStringLiteral("/p.png"));
    writeFile(dir + QStringLiteral("/i.svg"),
        "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='red'/></svg>");
    // The file exists and has an image suffix but cannot be decoded, which separates a bad picture
    // from the failed fetch of gone.png. Both have to end in the broken state.
    writeFile(dir + QStringLiteral("/bad.png"), "not a picture");

    RecordingPreview preview;
    QList<QPair<QString, bool>> asked;
    // Notes each request, then answers from the temporary folder by the last part of the key, so
    // .thumb/p.png is served from p.png. gone.png gets a failed future instead.
    preview.context.content.loadThumbnail = [&](const FileEntry &entry, bool isThumbnail) {
        asked.append({ entry.id, isThumbnail });
        if (entry.id == u"gone.png")
            return failedFuture<CachedMediaFile>(QStringLiteral("Error status code: 404"));
        return QtFuture::makeReadyFuture(CachedMediaFile { dir + u'/' + entry.id.section(u'/', -1), std::nullopt });
    };
    const struct
    {
        const char *key;
        ImagePage::State state;
    } cases[] = { { "p.png", ImagePage::State::raster }, { "i.svg", ImagePage::State::svg },
        { "bad.png", ImagePage::State::broken }, { "gone.png", ImagePage::State::broken },
        { ".thumb/p.png", ImagePage::State::raster } };
    for (const auto &c : cases) {
        ImagePage page(*sampleEntry(QString::fromLatin1(c.key)), preview.context);
        page.resize(800, 600);
        // A page may leave the loading state before its constructor returns. Waiting then would
        // miss the signal and run into the timeout, so only a page that is still loading is waited
        // for.
        if (page.state() == ImagePage::State::loading)
            ASSERT_TRUE(settle(page)) << c.key;
        EXPECT_EQ(page.state(), c.state) << c.key;
    }
    // A thumbnail object is fetched as itself.
    EXPECT_EQ(asked.last(), qMakePair(QStringLiteral(".thumb/p.png"), true));
    // An ordinary key such as p.png, the first one asked for, is requested with the thumbnail flag
    // off.
    EXPECT_EQ(asked.first().second, false);

    // Offline pages read the offline copy only; without a profile nothing is shown.
    preview.context.offlinePage = true;
    preview.context.offlineCopyPath = [&](const FileEntry &) { return dir + QStringLiteral("/missing.png"); };
    // The state is read right after construction, without a wait: a missing offline copy has to be
    // noticed on the spot.
    EXPECT_EQ(ImagePage(*sampleEntry(QStringLiteral("p.png")), preview.context).state(), ImagePage::State::broken);
    // The offline flag is still set here, so this also shows that a missing profile is considered
    // first: the state is empty and not broken.
    preview.context.hasProfile = false;
    EXPECT_EQ(ImagePage(*sampleEntry(QStringLiteral("p.png")), preview.context).state(), ImagePage::State::empty);
}

TEST(ImagePageTest, ZoomTurnsPagingOffAndADownDragCloses)
{
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ZoomableImageView view(picture);
    view.resize(500, 500);
    QList<bool> zoomed;
    int closes = 0;
    QObject::connect(&view, &ZoomableImageView::zoomedChanged, [&](bool on) { zoomed << on; });
    QObject::connect(&view, &ZoomableImageView::closeRequested, [&] { ++closes; });
    view.show();
    // At normal size, dragging down by 20 pixels, from y 100 to 120, is enough for one close
    // request.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(250, 100));
    QTest::mouseMove(&view, QPoint(250, 120));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(250, 120));
    EXPECT_EQ(closes, 1);
    view.setZoom(2.0, QPointF(250, 250));
    EXPECT_TRUE(view.isZoomedIn());
    // Zoomed in, a drag pans instead.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(250, 100));
    // Twice the earlier distance, so a drag still treated as a close would raise the count to 2.
    QTest::mouseMove(&view, QPoint(250, 140));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(250, 140));
    EXPECT_EQ(closes, 1);
    view.resetZoom();
    // One signal for zooming in and one for the reset. The drags and the close request must not
    // add any.
    EXPECT_EQ(zoomed, (QList<bool> { true, false }));
}

TEST(PdfViewerPageTest, PagesSideBySideOnceOpenElseTheCardAndAToast)
{
    const QString pdf = writePdf(3);
    RecordingPreview preview;
    QString destination;
    // Acts like a finished download by putting the PDF where the page asked for it. The folder is
    // created first because QFile::copy does not create it, and an old file is removed because
    // QFile::copy refuses to overwrite.
    preview.context.content.downloadForOpening = [&](const FileEntry &, const QString &target) {
        destination = target;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        QFile::copy(pdf, target);
        return QtFuture::makeReadyFuture(target);
    };
    PdfViewerPage page(*sampleEntry(QStringLiteral("docs/manual.pdf")), preview.context);
    // The card is already there before the event loop has run, so the page has something to show
    // while the file is on its way.
    EXPECT_NE(page.findChild<PreviewNotAvailableCard *>(), nullptr);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(settle(page));
    ASSERT_TRUE(page.isDocumentOpen());
    // The cached file does not take its name from the key: docs/manual.pdf becomes e1.pdf, and
    // only the suffix is kept.
    EXPECT_TRUE(destination.endsWith(u"/.file/e1.pdf")) << destination.toStdString();
    const QList<QRect> rects = page.view()->pageRects();
    ASSERT_EQ(rects.size(), 3);
    // Each page has to start to the right of the end of the one before, with all tops level, so
    // the pages form a row and do not overlap.
    for (int i = 1; i < rects.size(); ++i) {
        EXPECT_GT(rects[i].left(), rects[i - 1].right());
        EXPECT_EQ(rects[i].top(), rects[0].top());
    }
    // Pages are drawn separately from opening the document, so the first rendered one needs a wait
    // of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.view()->renderedPageCount() > 0; }, 10000));

    // Replaced only after the first page has settled, so the failure concerns just the page built
    // next.
    preview.context.content.downloadForOpening = [](const FileEntry &, const QString &) {
        return failedFuture<QString>(QStringLiteral("Object not found"));
    };
    PdfViewerPage failing(*sampleEntry(QStringLiteral("docs/gone.pdf")), preview.context);
    // A failed download has to emit the settled signal too, or this wait would time out. The page
    // is not shown, so loading cannot depend on it being visible.
    ASSERT_TRUE(settle(failing));
    EXPECT_FALSE(failing.isDocumentOpen());
    EXPECT_NE(failing.findChild<PreviewNotAvailableCard *>(), nullptr);
    // The error text reaches the user as an ordinary toast, while the card stays in place of the
    // document.
    EXPECT_EQ(preview.toasts, QStringList { QStringLiteral("Object not found") });
}

// Follows one file through load, edit, a refused save and a successful one. The two saves differ
// only in the failure text set on the fake.
TEST(TextViewerPageTest, EditSaveAndAFailedSaveThatKeepsTheText)
{
    RecordingPreview preview;
    preview.context.content.loadText = [](const FileEntry &) { return QtFuture::makeReadyFuture(QStringLiteral("hello")); };
    // The upper-case suffix is deliberate test input: the upload path checked below must keep the
    // key exactly as it is.
    TextViewerPage page(*sampleEntry(QStringLiteral("notes/todo.MD")), preview.context);
    page.resize(600, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isLoading(); }, 5000));
    EXPECT_EQ(page.editor()->toPlainText(), u"hello");
    EXPECT_TRUE(page.editor()->isReadOnly());
    ASSERT_NE(page.actionButton(), nullptr);
    EXPECT_EQ(page.actionButton()->text(), u"Edit");
    // Exactly one add and no removal: the batch is registered by the time the text is loaded, and
    // finishing the load does not take it away.
    EXPECT_EQ(preview.batches, QStringList { u'+' + page.batchId() });

    page.actionButton()->click();
    EXPECT_TRUE(page.isEditing());
    EXPECT_EQ(page.actionButton()->text(), u"Save");
    // The new text includes a letter outside ASCII so that the encoding of the upload can be
    // checked later.
    page.editor()->setPlainText(QStringLiteral("hello, wörld"));
    EXPECT_EQ(page.text(), u"hello, wörld");

    preview.uploadFailure = QStringLiteral("Access Denied");
    page.actionButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isLoading(); }, 5000));
    // The refusal must cost the user nothing: the message appears as an error toast, the page
    // stays in editing mode and the changed text is still in the editor, ready for another try.
    EXPECT_EQ(preview.errorToasts, QStringList { QStringLiteral("Access Denied") });
    EXPECT_TRUE(page.isEditing());
    EXPECT_EQ(page.editor()->toPlainText(), u"hello, wörld");

    // Clearing the text makes the fake accept the next upload, so the same button now repeats the
    // save that failed.
    preview.uploadFailure.clear();
    page.actionButton()->click();
    // The fake lists an upload only when it accepts it, so a non-empty list marks the second save.
    // Loading must be over as well, because the checks below read the state after the save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.uploads.isEmpty() && !page.isLoading(); }, 5000));
    EXPECT_EQ(preview.uploads.first().first, u"notes/todo.MD");
    // The upload is UTF-8: the ö takes the two bytes c3 b6, so the 12 characters become 13 bytes.
    EXPECT_EQ(preview.uploads.first().second, QByteArray("hello, w\xc3\xb6rld"));
    EXPECT_FALSE(page.isEditing());
    EXPECT_EQ(preview.finished, QStringList { QStringLiteral("File saved") });
    // No removal had taken place when editing began, and two saves have run since. The failed save
    // has to release the batch just as the successful one does.
    EXPECT_EQ(preview.batches.count(u'-' + page.batchId()), 2);
}

TEST(TextViewerPageTest, OfflineAndSharedPagesHaveNoEditAndLoadErrorsShowInTheCard)
{
    RecordingPreview preview;
    preview.context.offlinePage = true;
    // The path lies in a temporary folder where no such file was written, so the offline read has
    // to fail.
    preview.context.offlineCopyPath = [](const FileEntry &) { return makeTempDir() + QStringLiteral("/none.txt"); };
    TextViewerPage offline(*sampleEntry(QStringLiteral("a.txt")), preview.context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offline.isLoading(); }, 5000));
    EXPECT_EQ(offline.actionButton(), nullptr);
    EXPECT_EQ(offline.errorText(), u"Missing offline file");
    ASSERT_NE(offline.findChild<PreviewNotAvailableCard *>(), nullptr);
    // The same message has to be on the card, since that is where the user reads it.
    EXPECT_EQ(offline.findChild<PreviewNotAvailableCard *>()->message(), u"Missing offline file");

    const QString copy = makeTempDir() + QStringLiteral("/copy.txt");
    // The bytes ff and fe cannot occur in valid UTF-8. The file must still open, and the test
    // checks only the readable text on both sides, leaving open what the bad bytes turn into.
    writeFile(copy, QByteArray("ok \xff\xfe bytes"));
    preview.context.offlineCopyPath = [&](const FileEntry &) { return copy; };
    TextViewerPage lenient(*sampleEntry(QStringLiteral("a.txt")), preview.context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lenient.isLoading(); }, 5000));
    EXPECT_TRUE(lenient.text().startsWith(u"ok ") && lenient.text().endsWith(u" bytes"));

    // A fresh recorder, because the first context is still marked as an offline page and would not
    // show what the shared link flag does alone.
    RecordingPreview shared;
    shared.context.sharedLinkPage = true;
    shared.context.content.loadText = [](const FileEntry &) { return failedFuture<QString>(QStringLiteral("Forbidden")); };
    TextViewerPage sharedPage(*sampleEntry(QStringLiteral("a.txt")), shared.context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sharedPage.isLoading(); }, 5000));
    EXPECT_EQ(sharedPage.actionButton(), nullptr);
    EXPECT_EQ(sharedPage.errorText(), u"Forbidden");
}

TEST(ImagePageTest, APageClosedBeforeItsContentArrivesIsLeftAlone)
{
    RecordingPreview preview;
    QPromise<CachedMediaFile> promise;
    preview.context.content.loadThumbnail = [&](const FileEntry &, bool) { return promise.future(); };
    // Held by pointer so that the test can destroy the page at a chosen moment, between the
    // request and the answer.
    auto page = std::make_unique<ImagePage>(*sampleEntry(QStringLiteral("late.png")), preview.context);
    // The page took its future in the constructor and is destroyed while the promise is still
    // running, so the result added below arrives with nobody left to show it.
    promise.start();
    page.reset();
    promise.addResult(CachedMediaFile { QStringLiteral("/nonexistent/late.png"), std::nullopt });
    // Finishing the promise sets off what is attached to the future, and processing events then
    // runs whatever was queued. Getting past both without a crash is the whole check.
    promise.finish();
    // A continuation bound to the gone page would abort here (Qt asserts on a null context).
    QCoreApplication::processEvents();
    SUCCEED();
}
