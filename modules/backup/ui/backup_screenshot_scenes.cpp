/*
 * Builds the backup pages over sample data so that they can be pictured without a user's own
 * folders. The scenes that need a controller follow one recipe: make sample pictures, preferences
 * and an object store under the temp directory, load the album list, then show the page and
 * process events until its asynchronous work has landed. The pictures are kept between scenes,
 * while the store is wiped for each one. The waiting runs events on the calling thread, so the
 * order of steps within a scene matters.
 */
#include "backup/backup_controller.h"
#include "backup/folder_photo_library.h"
#include "backup/ui/backup_album_preview_page.h"
#include "backup/ui/backup_album_selection_page.h"
#include "backup/ui/backup_controller_page.h"
#include "backup/ui/playground_page.h"
#include "core/settings/preferences_store.h"
#include "core/startup/named_lock.h"
#include "shell/ui/pages/screenshot_scenes.h"
#include "storage/object_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QThread>

namespace halvane {

namespace {

// Sample picture folders and a store in a private folder, and a controller over them that the
// page owns.
struct SampleBackup
{
    QString pictures;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<ObjectStore> store;
    BackupController *controller = nullptr;
};

// The owner becomes the controller's parent and so decides when it is deleted. The preferences and
// the store are shared pointers, and the preferences need a further holder if a page uses them
// after the returned struct is gone.
SampleBackup sampleBackup(QObject *owner)
{
    SampleBackup sample;
    const QString root = QDir::tempPath() + QStringLiteral("/halvane-backup-scenes");
    sample.pictures = root + QStringLiteral("/Pictures");
    const struct
    {
        const char *album;
        int count;
        QColor color;
    } albums[] = { { "Camera", 12, QColor(0x3f, 0x82, 0xd8) },
        { "Holiday 2026", 7, QColor(0xe0, 0x8e, 0x2b) }, { "Screenshots", 4, QColor(0x5b, 0xa3, 0x5b) } };
    for (const auto &album : albums) {
        const QString folder = sample.pictures + QLatin1Char('/') + QString::fromLatin1(album.album);
        QDir().mkpath(folder);
        for (int i = 0; i < album.count; ++i) {
            // The number is padded with zeros to four digits, so Camera's 12 pictures run from
            // IMG_0001.jpg to IMG_0012.jpg and sort by name in the order they were made.
            const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'));
            // A picture left by an earlier scene is used again, which saves drawing and encoding
            // it.
            if (QFile::exists(path))
                continue;
            QImage image(320, 240, QImage::Format_RGB32);
            // The shade and the ellipse grow with i so that the thumbnails can be told apart: i =
            // 0 keeps the album's colour with radii 40 and 40, i = 11 gives a factor of 166 with
            // radii 84 and 73.
            image.fill(album.color.lighter(100 + i * 6));
            QPainter painter(&image);
            painter.setPen(Qt::white);
            painter.drawEllipse(QPoint(160, 120), 40 + i * 4, 40 + i * 3);
            painter.end();
            image.save(path, "JPEG");
        }
    }
    sample.preferences = PreferencesStore::open(root + QStringLiteral("/preferences.json"));
    setPictureFolders(*sample.preferences, { sample.pictures });
    // The old store goes before the new one is opened, so nothing an earlier scene saved there
    // shows up in this one.
    QDir(root + QStringLiteral("/store")).removeRecursively();
    sample.store = ObjectStore::open(root + QStringLiteral("/store"), QStringLiteral("scene"));
    // Blocks until the worker has opened, so the controller below starts on a store that is ready.
    sample.store->worker()->opened().waitForFinished();
    BackupServices services;
    const QString pictures = sample.pictures;
    services.library = std::make_shared<FolderPhotoLibrary>([pictures] { return QStringList { pictures }; });
    auto store = sample.store;
    // The lambda shares ownership of the store, which therefore lives as long as the services keep
    // the lambda, even after the sample struct is gone.
    services.store = [store] { return store; };
    services.deviceFolderName = [] { return QStringLiteral("desk"); };
    sample.controller = new BackupController(std::move(services), owner);
    return sample;
}

// Lets the scene's loads and their queued results finish before the picture.
void runEventsFor(int ms, const std::function<bool()> &done = {})
{
    // With no condition the full time is spent; with one the loop ends as soon as it holds.
    // Running out of time is not reported, so callers simply go on.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && !(done && done())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the loop from taking a whole core while other threads work.
        QThread::msleep(5);
    }
    // One more pass delivers what was queued by the time the condition came true.
    QCoreApplication::processEvents();
}

// Events keep running during the wait, up to ten seconds, so results queued to this thread can
// arrive. A plain blocking wait would hold them back.
void runAndWait(QFuture<void> work)
{
    runEventsFor(10000, [&] { return work.isFinished(); });
}

void settle(BackupController *controller)
{
    QFuture<void> loading = controller->reloadBackupInfo();
    runEventsFor(10000, [&] { return loading.isFinished(); });
}

} // namespace

void registerBackupScreenshotScenes(ScreenshotScenes &scenes)
{
    scenes.add(QStringLiteral("backupController"), [](ScreenshotStage &stage) {
        // The holder is the controller's parent until the page exists. The page then adopts it, so
        // the controller is deleted with the page's children, after the page's own destructor body
        // has run.
        auto *holder = new QObject;
        SampleBackup sample = sampleBackup(holder);
        settle(sample.controller);
        for (const BackupAlbum &album : sample.controller->state().availableAlbums) {
            // One album is chosen, one is excluded and Holiday 2026 is left alone, so the picture
            // covers the three cases.
            if (album.name() == QLatin1String("Camera"))
                runAndWait(sample.controller->setAlbumSelection(album.album, BackupSelection::select));
            if (album.name() == QLatin1String("Screenshots"))
                runAndWait(sample.controller->setAlbumSelection(album.album, BackupSelection::exclude));
        }
        settle(sample.controller);
        BackupScreens screens;
        screens.controller = sample.controller;
        auto *page = new BackupControllerPage(screens);
        holder->setParent(page);
        stage.showInPageArea(page);
        settle(sample.controller);
    });
    scenes.add(QStringLiteral("backupAlbumSelection"), [](ScreenshotStage &stage) {
        auto *holder = new QObject;
        SampleBackup sample = sampleBackup(holder);
        settle(sample.controller);
        // For an empty list value(0) gives a default album instead of failing an assertion.
        const BackupAlbum first = sample.controller->state().availableAlbums.value(0);
        runAndWait(sample.controller->setAlbumSelection(first.album, BackupSelection::select));
        BackupScreens screens;
        screens.controller = sample.controller;
        screens.preferences = sample.preferences.get();
        auto *page = new BackupAlbumSelectionPage(screens);
        // The preferences the page reads live as long as the page.
        QObject::connect(page, &QObject::destroyed, [kept = sample.preferences] { (void)kept; });
        holder->setParent(page);
        stage.showInPageArea(page);
        settle(sample.controller);
        // There is no future at hand for the page's own work, so a fixed time is allowed for it.
        runEventsFor(300);
    });
    scenes.add(QStringLiteral("backupAlbumPreview"), [](ScreenshotStage &stage) {
        auto *holder = new QObject;
        SampleBackup sample = sampleBackup(holder);
        settle(sample.controller);
        const BackupAlbum first = sample.controller->state().availableAlbums.value(0);
        auto *page = new BackupAlbumPreviewPage(sample.controller->services().library, first.albumId());
        holder->setParent(page);
        stage.showInPageArea(page);
        runEventsFor(600);
    });
    scenes.add(QStringLiteral("test"), [](ScreenshotStage &stage) {
        auto *lock = new LockHolder(QDir::tempPath() + QStringLiteral("/halvane-backup-scenes/quarn.lock"));
        auto *page = new PlaygroundPage(lock);
        // The page's constructor needs the lock first, so the lock can be given its parent only
        // afterwards.
        lock->setParent(page);
        stage.showInPageArea(page);
    });
}

} // namespace halvane
