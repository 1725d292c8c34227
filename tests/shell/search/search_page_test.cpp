// The search page over a file index rebuilt from a real s3rver bucket.
#include "shell/search/ui/file_type_filter_chip.h"
#include "shell/search/ui/file_type_filter_list.h"
#include "shell/search/ui/index_rebuild_control.h"
#include "shell/search/ui/search_field.h"
#include "shell/search/ui/search_page.h"

#include "browser/browser_controller.h"
#include "browser/browser_test_util.h"
#include "browser/entry_clipboard.h"
#include "browser/file_index_model.h"
#include "core/settings/preferences_store.h"
#include "profiles/profile_state.h"
#include "shell/filebrowser/ui/entry_listing_view.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/search/search_test_util.h"
#include "support/s3rver_peer.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace halvane {
namespace {

using test::waitUntil;

class SearchPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        auto &peer = test::S3rverPeer::shared();
        bucket = new QString(peer.createUniqueBucket(QStringLiteral("search")));
        test::putObjects(peer.access(), *bucket,
            { QStringLiteral("docs/report.pdf"), QStringLiteral("docs/reply.txt"), QStringLiteral("photos/harbour.jpg"),
                QStringLiteral("photos/report-cover.png"), QStringLiteral("notes.md") });
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        profile = test::peerProfile(test::S3rverPeer::shared().access(), *bucket);
        ProfileState::instance().setProfilesAndCurrent({ profile }, profile);
        const StorageProfile fixed = profile;
        index = std::make_unique<FileIndexModel>(FileIndexModel::Services { &operations, [fixed] { return fixed; },
            PreferencesStore::open(dir.filePath(QStringLiteral("prefs.json"))), dir.path() });
        browser = std::make_unique<BrowserController>(BrowserServices { &operations, index.get(), nullptr, {},
            [] { return true; }, [fixed] { return fixed; } });
        clipboard = std::make_unique<EntryClipboard>(browser.get());
        answerIndexPrompts(index.get(), browser.get());
        window.resize(1000, 700);
        toasts = new ToastHost(&window);
        page = new SearchPage(browser.get(), clipboard.get(), index.get(), &window);
        page->resize(window.size());
        window.show();
    }

    void TearDown() override
    {
        delete page;
        waitUntil([&] { return !browser->isLoading() && !index->isRebuilding(); });
        ProfileState::instance().setProfilesAndCurrent({}, std::nullopt);
    }

    // Builds the index without the prompt and starts the page.
    void startWithIndex()
    {
        test::waitFor(index->rebuildFileIndex(false));
        ASSERT_FALSE(index->lastRebuildError()) << index->lastRebuildError()->toStdString();
        page->start();
        settle();
    }
    void settle()
    {
        waitUntil([&] { return !browser->isLoading(); });
        QCoreApplication::processEvents();
    }
    QStringList results() const { return test::sortedKeys(page->page()->visibleEntries); }
    std::optional<QString> stored(const char *key) const
    {
        return page->page()->queryParameters.value(QString::fromLatin1(key));
    }

    static inline QString *bucket = nullptr;
    QTemporaryDir dir;
    StorageProfile profile;
    StorageOperations operations;
    std::unique_ptr<FileIndexModel> index;
    std::unique_ptr<BrowserController> browser;
    std::unique_ptr<EntryClipboard> clipboard;
    QWidget window;
    ToastHost *toasts = nullptr;
    SearchPage *page = nullptr;
};

TEST_F(SearchPageTest, NeverBuiltIndexIsOfferedThenTypingSearchesFromTheThirdCharacter)
{
    page->start();
    waitUntil([] { return openConfirmDialog() != nullptr; });
    ConfirmDialog *offer = openConfirmDialog();
    EXPECT_EQ(offer->titleText(), QStringLiteral("Cache rebuild"));
    offer->confirmButton()->click();
    waitUntil([&] { return index->lastRefreshTime(profile).has_value() && !index->isRebuilding(); });
    settle();
    EXPECT_TRUE(page->showsTypeList());

    const QString loadBefore = browser->currentLoadId();
    QTest::keyClicks(page->field(), QStringLiteral("re"));
    EXPECT_FALSE(stored("query"));
    EXPECT_EQ(browser->currentLoadId(), loadBefore);
    EXPECT_TRUE(page->showsTypeList());
    EXPECT_FALSE(page->clearButton()->isVisible());

    QTest::keyClicks(page->field(), QStringLiteral("p"));
    EXPECT_EQ(stored("query"), QStringLiteral("rep"));
    EXPECT_NE(browser->currentLoadId(), loadBefore);
    settle();
    EXPECT_FALSE(page->showsTypeList());
    EXPECT_TRUE(page->clearButton()->isVisible());
    EXPECT_EQ(results(),
        (QStringList { QStringLiteral("docs/reply.txt"), QStringLiteral("docs/report.pdf"),
            QStringLiteral("photos/report-cover.png") }));
    EXPECT_EQ(page->results()->bodyWidget(), page->results()->listingView());
}

TEST_F(SearchPageTest, EnterSearchesForATextShorterThanThree)
{
    startWithIndex();
    QTest::keyClicks(page->field(), QStringLiteral("ha"));
    EXPECT_FALSE(stored("query"));
    QTest::keyClick(page->field(), Qt::Key_Return);
    EXPECT_EQ(stored("query"), QStringLiteral("ha"));
    settle();
    EXPECT_EQ(results(), QStringList { QStringLiteral("photos/harbour.jpg") });

    // Nothing matches: the page source's empty texts.
    page->field()->selectAll();
    QTest::keyClicks(page->field(), QStringLiteral("zzz"));
    settle();
    EXPECT_TRUE(results().isEmpty());
    const auto labels = page->results()->bodyWidget()->findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels)
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("No matches found."))) << texts.join(" | ").toStdString();
}

TEST_F(SearchPageTest, TypeListChipAndClearButton)
{
    startWithIndex();
    const QAbstractItemModel *types = page->typeList()->list()->model();
    const QStringList expected = { "Folders", "PDFs", "Photos & images", "Word documents", "Text files", "Spreadsheets",
        "Presentations", "Audio", "Video", "Archives", "Markdown" };
    QStringList labels;
    for (int row = 0; row < types->rowCount(); ++row)
        labels.append(types->index(row, 0).data().toString());
    EXPECT_EQ(labels, expected);

    page->field()->setFocus();
    QListView *list = page->typeList()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(types->index(2, 0)).center());
    EXPECT_EQ(stored("type"), QStringLiteral("image"));
    EXPECT_FALSE(page->field()->hasFocus());
    settle();
    EXPECT_TRUE(page->chip()->isVisible());
    EXPECT_EQ(page->chip()->text(), QStringLiteral("image"));
    EXPECT_EQ(results(), (QStringList { QStringLiteral("photos/harbour.jpg"), QStringLiteral("photos/report-cover.png") }));

    QTest::keyClicks(page->field(), QStringLiteral("rep"));
    settle();
    EXPECT_EQ(results(), QStringList { QStringLiteral("photos/report-cover.png") });

    // Clearing the text reloads with the type alone; the chip stays.
    const QString beforeClear = browser->currentLoadId();
    page->clearButton()->click();
    EXPECT_EQ(page->field()->text(), QString());
    EXPECT_FALSE(stored("query"));
    EXPECT_NE(browser->currentLoadId(), beforeClear);
    settle();
    EXPECT_TRUE(page->chip()->isVisible());
    EXPECT_FALSE(page->clearButton()->isVisible());
    EXPECT_EQ(results().size(), 2);

    // Removing the chip with no text left shows the types again, without a reload.
    const QString beforeChip = browser->currentLoadId();
    page->chip()->deleteButton()->click();
    EXPECT_FALSE(stored("type"));
    EXPECT_EQ(browser->currentLoadId(), beforeChip);
    EXPECT_TRUE(page->showsTypeList());
}

TEST_F(SearchPageTest, RebuildControlAsksRebuildsAndReloads)
{
    startWithIndex();
    QTest::keyClicks(page->field(), QStringLiteral("notes"));
    settle();
    EXPECT_EQ(results(), QStringList { QStringLiteral("notes.md") });
    test::putObjects(test::S3rverPeer::shared().access(), *bucket, { QStringLiteral("later/notes-2.md") });

    IndexRebuildControl *control = page->rebuildControl();
    EXPECT_TRUE(control->button()->toolTip().isEmpty());
    control->button()->click();
    ConfirmDialog *ask = openConfirmDialog();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->titleText(), QStringLiteral("Search cache rebuild"));
    ask->confirmButton()->click();
    // The rebuild, then the reload that shows the new object.
    waitUntil([&] { return results().size() == 2 && !browser->isLoading(); });
    EXPECT_FALSE(index->isRebuilding());
    EXPECT_TRUE(control->button()->isVisibleTo(page));
    EXPECT_EQ(results(), (QStringList { QStringLiteral("later/notes-2.md"), QStringLiteral("notes.md") }));
}

TEST_F(SearchPageTest, FailedRebuildShowsTheErrorOnTheControl)
{
    // Nothing listens on port 1: the rebuild fails at once.
    StorageProfile dead(QStringLiteral("bucket"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:1"));
    dead.host = QStringLiteral("127.0.0.1");
    dead.port = 1;
    dead.useSSL = false;
    FileIndexModel failing(FileIndexModel::Services { &operations, [dead] { return dead; },
        PreferencesStore::open(dir.filePath(QStringLiteral("dead.json"))), dir.filePath(QStringLiteral("dead")) });
    IndexRebuildControl control(&failing);
    EXPECT_TRUE(control.spinner()->isHidden());
    QFuture<void> rebuild = failing.rebuildFileIndex(false);
    EXPECT_FALSE(control.spinner()->isHidden());
    EXPECT_TRUE(control.button()->isHidden());
    test::waitFor(rebuild);
    ASSERT_TRUE(failing.lastRebuildError());
    EXPECT_FALSE(control.button()->isHidden());
    EXPECT_TRUE(control.spinner()->isHidden());
    EXPECT_EQ(control.button()->toolTip(), *failing.lastRebuildError());
}

} // namespace
} // namespace halvane
