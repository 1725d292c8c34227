// The backup screens driven as a user would: the backup page's counts and Start button, the
// album cards' include and exclude gestures, the search box and the album preview.
#include "backup/backup_controller.h"
#include "backup/folder_photo_library.h"
#include "backup/ui/album_info_card.h"
#include "backup/ui/backup_album_preview_page.h"
#include "backup/ui/backup_album_selection_page.h"
#include "backup/ui/backup_controller_page.h"
#include "core/settings/preferences_store.h"
#include "storage/object_store.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Waiting pumps the event loop instead of blocking, so work that reports back to this thread can
// finish. It gives false when the time runs out, so a caller must check that before it reads the
// result.
template <typename T> bool waitFor(const QFuture<T> &future, int ms = 20000)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, ms);
}

// The parent folder is made first because QImage::save does not create one. A failed ASSERT leaves
// only this helper: the test is marked failed, but the caller goes on.
void writeJpeg(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(path, "JPEG"));
}

// Gives each test its own picture folder, preferences, store and controller. The counts in the
// tests rest on what is written here: 12 pictures in Camera and 2 in Holiday.
class BackupPages : public testing::Test
{
protected:
    void SetUp() override
    {
        pictures = makeTempDir(QStringLiteral("pictures"));
        // Writes IMG_0.jpg to IMG_11.jpg, the 12 that the count labels and candidate lists are
        // compared with.
        for (int i = 0; i < 12; ++i)
            writeJpeg(pictures + QStringLiteral("/Camera/IMG_%1.jpg").arg(i));
        writeJpeg(pictures + QStringLiteral("/Holiday/a.jpg"));
        writeJpeg(pictures + QStringLiteral("/Holiday/b.jpg"));
        preferences
            = PreferencesStore::open(makeTempDir(QStringLiteral("prefs")) + QStringLiteral("/p.json"));
        setPictureFolders(*preferences, { pictures });
        store = ObjectStore::open(makeTempDir(QStringLiteral("support")), QStringLiteral("store"));
        // The store opens on its worker, so the setup blocks here until that is done, before a
        // controller or page can use it.
        store->worker()->opened().waitForFinished();
        BackupServices services;
        // The folders are read from the preferences at each call, not captured once, so the
        // library follows what the preferences hold at that time.
        services.library
            = std::make_shared<FolderPhotoLibrary>([this] { return pictureFolders(preferences.get()); });
        services.store = [this] { return store; };
        services.deviceFolderName = [] { return QStringLiteral("desk"); };
        controller = std::make_unique<BackupController>(std::move(services));
        screens.controller = controller.get();
        screens.preferences = preferences.get();
        // Stands in for navigation: the location is only recorded, so a test can check where a
        // button leads without building the next page.
        screens.push = [this](const QString &location, std::any extra) {
            pushed.append(location);
            pushedExtra = extra;
        };
    }

    void TearDown() override
    {
        // topLevelWidgets covers the whole application, not one test, and openDialog searches the
        // same list by name. A dialog left over from one test could otherwise be taken for that of
        // the next.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(widget))
                widget->deleteLater();
        }
        QCoreApplication::processEvents();
    }

    // Polls for up to five seconds, because a dialog may appear only after events have run. Hidden
    // dialogs are passed over, and the result is null when none turns up, so callers assert on it.
    QDialog *openDialog(const QString &name)
    {
        QDialog *found = nullptr;
        QTest::qWaitFor(
            [&] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    auto *dialog = qobject_cast<QDialog *>(widget);
                    if (dialog && dialog->isVisible() && dialog->objectName() == name)
                        found = dialog;
                }
                return found != nullptr;
            },
            5000);
        return found;
    }

    // Searches the cards the page holds at this moment and gives null when none has the name. The
    // page keeps ownership of the card.
    AlbumInfoCard *cardNamed(BackupAlbumSelectionPage &page, const QString &name)
    {
        for (AlbumInfoCard *card : page.cards()) {
            if (card->album().name() == name)
                return card;
        }
        return nullptr;
    }

    QString pictures;
    // Members are destroyed in reverse order, so the screens and the controller go before the
    // store and the preferences that the service callbacks read.
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<ObjectStore> store;
    std::unique_ptr<BackupController> controller;
    BackupScreens screens;
    QStringList pushed;
    std::any pushedExtra;
};

} // namespace

TEST_F(BackupPages, BackupPageShowsCountsAndStartsOnlyWithSomethingToDo)
{
    BackupControllerPage page(screens);
    page.resize(800, 700);
    page.show();
    // Read straight after show, before any wait has let the albums load, so the placeholder is
    // still there.
    EXPECT_EQ(page.statsLabel()->text(), QStringLiteral("..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->state().displayedAlbums.isEmpty(); }, 20000));
    // The wait above watches the controller's state, not the widgets; this short pause lets the
    // page bring its labels up to date.
    QTest::qWait(50);
    EXPECT_EQ(
        page.selectedLabel()->text(), backupText(QStringLiteral("backup_controller_page_none_selected")));
    EXPECT_EQ(page.statsLabel()->text(), QStringLiteral("Backed up 0 out of 0\nRemaining: 0"));
    EXPECT_FALSE(page.startButton()->isEnabled());
    EXPECT_FALSE(page.excludedLabel()->isVisible());

    // Relies on Camera being listed first; the label check below would fail if another album came
    // first.
    const BackupAlbum camera = controller->state().availableAlbums.first();
    ASSERT_TRUE(waitFor(controller->setAlbumSelection(camera.album, BackupSelection::select)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().candidateAssetIds.size() == 12; }, 20000));
    // Nothing is recorded as uploaded yet, so 12 candidates less 0 backed up leaves 12 remaining,
    // and that enables Start.
    EXPECT_EQ(page.statsLabel()->text(), QStringLiteral("Backed up 0 out of 12\nRemaining: 12"));
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_EQ(page.selectedLabel()->text(),
        backupText(QStringLiteral("backup_controller_page_backup_selected")) + QStringLiteral("Camera"));

    // Everything recorded: nothing to start.
    ASSERT_TRUE(waitFor(store->saveUploadedAssets(controller->state().candidateAssetIds)));
    // The ids were written straight to the store, with no run and no call to the page. With 12 of
    // 12 recorded nothing remains, so Start must go off again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().backedUpAssetIds.size() == 12; }, 20000))
        << "the page recounts when the store changes";
    EXPECT_FALSE(page.startButton()->isEnabled());

    // Takes the first push button among the page's children, so a button created ahead of it would
    // change what is clicked. The list comparison also requires exactly one navigation.
    QTest::mouseClick(page.findChildren<QPushButton *>().first(), Qt::LeftButton);
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/backupAlbumSelection") });
}

TEST_F(BackupPages, APictureAddedToAChosenFolderIsCountedAndOffersTheRunAgain)
{
    BackupControllerPage page(screens);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->state().displayedAlbums.isEmpty(); }, 20000));
    const BackupAlbum camera = controller->state().availableAlbums.first();
    ASSERT_EQ(camera.album.name, QStringLiteral("Camera"));
    ASSERT_TRUE(waitFor(controller->setAlbumSelection(camera.album, BackupSelection::select)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().candidateAssetIds.size() == 12; }, 20000));
    ASSERT_TRUE(waitFor(store->saveUploadedAssets(controller->state().candidateAssetIds)));
    // Sets the baseline: all 12 are recorded and Start is off, so whatever changes afterwards
    // comes from the new file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.startButton()->isEnabled(); }, 20000));

    // A folder tells nobody of a new picture: the page watches the chosen folders itself.
    writeJpeg(pictures + QStringLiteral("/Camera/IMG_new.jpg"));
    // The new file makes 13 candidates while 12 ids are recorded, so 13 - 12 = 1 remains. Waiting
    // for the whole text avoids accepting a half-finished recount, and a failure prints the last
    // text seen.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return page.statsLabel()->text() == QStringLiteral("Backed up 12 out of 13\nRemaining: 1"); },
        20000))
        << page.statsLabel()->text().toStdString();
    EXPECT_TRUE(page.startButton()->isEnabled());
}

TEST_F(BackupPages, CardsIncludeExcludeAndSearch)
{
    BackupAlbumSelectionPage page(screens);
    page.resize(1000, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.cards().size() == 2; }, 20000));
    AlbumInfoCard *camera = cardNamed(page, QStringLiteral("Camera"));
    ASSERT_TRUE(camera);
    // The count is waited for separately, since a card can be present before its label is filled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera->countLabel()->text() == QLatin1String("12"); }, 10000));

    // A click on an album that is not included asks all or only new.
    QTest::mouseClick(camera, Qt::LeftButton);
    QDialog *dialog = openDialog(QStringLiteral("BackupAllMediaDialog"));
    ASSERT_TRUE(dialog);
    QPushButton *all = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        // The button is found by its exact text, so this step depends on the wording of the
        // dialog.
        if (button->text() == QLatin1String("All"))
            all = button;
    }
    ASSERT_TRUE(all);
    QTest::mouseClick(all, Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->state().isSelected(camera->album().albumId()); }, 10000));
    // Looked up again, so that the badge is read from the card the page shows now.
    camera = cardNamed(page, QStringLiteral("Camera"));
    EXPECT_TRUE(camera->badge()->isVisible());
    EXPECT_EQ(camera->badge()->text(), backupText(QStringLiteral("album_info_card_backup_album_included")));

    // The only selected album stays, by click and by double click.
    page.toggleAlbumInclusion(camera->album());
    page.toggleAlbumExclusion(camera->album());
    // No change is expected, so there is no condition to wait for. The fixed pause gives a wrong
    // change time to show itself.
    QTest::qWait(100);
    EXPECT_TRUE(controller->state().isOnlySelected(camera->album().albumId()));

    // With two included, the double click on one excludes it at once.
    AlbumInfoCard *holiday = cardNamed(page, QStringLiteral("Holiday"));
    ASSERT_TRUE(holiday);
    // Goes through the controller and so skips the dialog. Camera and Holiday are now both
    // selected, which means Holiday is no longer the only one and may be excluded.
    ASSERT_TRUE(waitFor(controller->setAlbumSelection(holiday->album().album, BackupSelection::select)));
    QTest::mouseDClick(holiday, Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->state().isExcluded(holiday->album().albumId()); }, 10000));
    // Excluding must also take the album out of the selection; an album in both states would fail
    // here.
    EXPECT_FALSE(controller->state().isSelected(holiday->album().albumId()));

    // The all-assets album is never excluded.
    BackupAlbum everything;
    // Built by hand because the page shows cards just for the two folders, so there is no
    // all-assets card to double-click.
    everything.album.albumId = QStringLiteral("isAll");
    everything.album.name = QStringLiteral("Recents");
    page.toggleAlbumExclusion(everything);
    QTest::qWait(100);
    EXPECT_FALSE(controller->state().isExcluded(QStringLiteral("isAll")));

    // Typed in capitals to show that the search ignores case: CAM finds Camera and leaves Holiday
    // out.
    QTest::keyClicks(page.searchField(), QStringLiteral("CAM"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.cards().size() == 1; }, 5000));
    EXPECT_EQ(page.cards().first()->album().name(), QStringLiteral("Camera"));
    page.searchField()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.cards().size() == 2; }, 5000));
}

TEST_F(BackupPages, PreviewShowsTheAlbumsAssets)
{
    PhotoAlbum camera;
    // The id is taken from the library rather than written out, as the preview page is opened by
    // id and shows it.
    for (const PhotoAlbum &album : controller->services().library->albums(false)) {
        if (album.name == QLatin1String("Camera"))
            camera = album;
    }
    BackupAlbumPreviewPage page(controller->services().library, camera.id);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.model()->rowCount() == 12; }, 10000));
    EXPECT_EQ(page.nameLabel()->text(), QStringLiteral("Camera"));
    EXPECT_EQ(page.idLabel()->text(), QStringLiteral("ID ") + camera.id);
    // Thumbnails arrive for the cells asked.
    (void)page.model()->data(page.model()->index(0), Qt::DecorationRole);
    // The answer to the first request is thrown away, as it may come before the image is ready.
    // Polling the same cell then waits until a thumbnail is there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !page.model()->data(page.model()->index(0), Qt::DecorationRole).isNull(); }, 10000));
}
