// The desktop photo library over picture folders, the remote names of the backup, and the
// controller's counts, album decisions and settings on a real uploaded-asset store.
#include "backup/backup_controller.h"
#include "backup/backup_runs.h"
#include "backup/folder_photo_library.h"
#include "core/desktop/native_channel.h"
#include "core/desktop/native_channel_foreground.h"
#include "storage/object_store.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace halvane;
using namespace halvane::test;

namespace {

template <typename T> bool waitFor(const QFuture<T> &future, int ms = 30000)
{
    // True says that the future finished, not that it succeeded: one that ends with an exception
    // counts too. The event loop has to run meanwhile, as the work may need this thread to
    // complete.
    const bool done = QTest::qWaitFor([&] { return future.isFinished(); }, ms);
    // One more round delivers events queued by the finish itself, so that the state is up to date
    // when the test reads it.
    QCoreApplication::processEvents();
    return done;
}

void writeJpeg(const QString &path, QColor color = Qt::red, qint64 mtime = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, "JPEG"));
    // With mtime 0 the file keeps the time of writing, which makes it newer than the files given a
    // time around 1700000000.
    if (mtime) {
        utimbuf times { time_t(mtime), time_t(mtime) };
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
}

QStringList titles(const QList<PhotoAsset> &assets)
{
    QStringList result;
    for (const PhotoAsset &asset : assets)
        result.append(asset.title);
    // Sorted, so that comparisons do not depend on the library's order; capitals come before small
    // letters.
    result.sort();
    return result;
}

// A library of two roots: "Pictures" with loose files and two album folders, "Camera roll" with
// one folder.
class PictureFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        root = makeTempDir(QStringLiteral("pictures"));
        second = makeTempDir(QStringLiteral("camera"));
        // The given times rise by 100 seconds from file to file, so loose.jpg is the oldest asset
        // in the fixture.
        writeJpeg(root + QStringLiteral("/loose.jpg"), Qt::red, 1700000000);
        writeJpeg(root + QStringLiteral("/Holiday/beach.jpg"), Qt::blue, 1700000100);
        writeJpeg(root + QStringLiteral("/Holiday/day two/sunset.JPG"), Qt::green, 1700000200);
        writeFile(root + QStringLiteral("/Holiday/notes.txt"), "not a picture");
        writeFile(root + QStringLiteral("/Holiday/clip.mp4"), "video bytes");
        // Neither this file nor the one in the hidden folder below may turn up as an asset.
        writeJpeg(root + QStringLiteral("/Holiday/.hidden.jpg"));
        writeJpeg(root + QStringLiteral("/.thumbnails/t.jpg"));
        // The extra .HEIC in the name has no video beside it, while IMG_2.jpg and IMG_2.MOV share
        // a base name and form a live photo.
        writeJpeg(root + QStringLiteral("/Live/IMG_1.HEIC.jpg"));
        writeJpeg(root + QStringLiteral("/Live/IMG_2.jpg"), Qt::yellow, 1700000300);
        writeFile(root + QStringLiteral("/Live/IMG_2.MOV"), "live video");
        // Same title as the picture in Holiday, so the two roots together hold two different
        // assets called beach.jpg.
        writeJpeg(second + QStringLiteral("/Roll/beach.jpg"), Qt::cyan, 1700000400);
        // The list is read through the fixture when the library asks for it, so a test can change
        // roots after this point.
        library = std::make_unique<FolderPhotoLibrary>([this] { return roots; });
    }

    PhotoAlbum albumNamed(const QString &name)
    {
        // Leaves out the all-assets album, so "Recents" cannot be found here; tests that need it
        // build the record with the id "isAll".
        for (const PhotoAlbum &album : library->albums(false)) {
            if (album.name == name)
                return album;
        }
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // the test goes on with an empty album.
        ADD_FAILURE() << "no album " << name.toStdString();
        return {};
    }

    QString root;
    QString second;
    QStringList roots { QString(), QString() };
    std::unique_ptr<FolderPhotoLibrary> library;
};

} // namespace

TEST_F(PictureFolders, AlbumsAreTheRootsFilesAndTheirFolders)
{
    roots = { root, second };
    QStringList names;
    for (const PhotoAlbum &album : library->albums(true))
        names.append(album.name);
    // The all-assets album comes first, then each root's albums. The second root has no loose
    // files, so no album carries its name, and .thumbnails gives none either.
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("Recents"), QFileInfo(root).fileName(), QStringLiteral("Holiday"),
            QStringLiteral("Live"), QStringLiteral("Roll") }));
    EXPECT_EQ(library->albums(false, true).size(), 1);
    EXPECT_TRUE(library->albums(false, true).first().isAll);

    // Folders below an album folder belong to it; hidden files, other types and a live photo's
    // video are no assets of their own.
    const PhotoAlbum holiday = albumNamed(QStringLiteral("Holiday"));
    EXPECT_EQ(titles(library->assets(holiday, 0, 100)),
        (QStringList {
            QStringLiteral("beach.jpg"), QStringLiteral("clip.mp4"), QStringLiteral("sunset.JPG") }));
    const QList<PhotoAsset> live = library->assets(albumNamed(QStringLiteral("Live")), 0, 100);
    ASSERT_EQ(titles(live), (QStringList { QStringLiteral("IMG_1.HEIC.jpg"), QStringLiteral("IMG_2.jpg") }));
    for (const PhotoAsset &asset : live) {
        // Both directions are checked: IMG_2.jpg must be a live photo and IMG_1.HEIC.jpg must not
        // be.
        EXPECT_EQ(asset.isLivePhoto(), asset.title == QLatin1String("IMG_2.jpg"));
        if (asset.isLivePhoto())
            EXPECT_TRUE(asset.livePhotoVideoPath->endsWith(QLatin1String("Live/IMG_2.MOV")));
    }
    EXPECT_EQ(titles(library->assets(albumNamed(QFileInfo(root).fileName()), 0, 100)),
        QStringList { QStringLiteral("loose.jpg") });

    // Everything, newest first, each asset once.
    const QList<PhotoAsset> all = library->assets(library->album(QStringLiteral("isAll")), 0, 100);
    // One loose file, three in Holiday, two in Live and one in Roll.
    EXPECT_EQ(all.size(), 7);
    // Equal times pass this check, which matters because clip.mp4 and IMG_1.HEIC.jpg may be
    // written in the same second.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
        [](const PhotoAsset &a, const PhotoAsset &b) { return a.modifiedSeconds > b.modifiedSeconds; }));
    EXPECT_EQ(all.last().title, QStringLiteral("loose.jpg"));
    // Holiday has three assets. Two taken from offset 1 would be two, so the single result shows
    // that the last argument is not a count from that offset.
    EXPECT_EQ(library->assets(holiday, 1, 2).size(), 1);
}

TEST_F(PictureFolders, IdsFollowTheCanonicalPathAcrossInstances)
{
    roots = { root };
    const PhotoAlbum holiday = albumNamed(QStringLiteral("Holiday"));
    // The same folder spelled with a detour through its parent. Ids built from the path as written
    // would differ between the two libraries.
    FolderPhotoLibrary other(
        [this] { return QStringList { root + QStringLiteral("/../") + QFileInfo(root).fileName() }; });
    // The id is looked up in an instance that has not listed its albums before.
    const PhotoAlbum again = other.album(holiday.id);
    EXPECT_EQ(again.name, QStringLiteral("Holiday"));
    EXPECT_EQ(library->assets(holiday, 0, 10).first().id, other.assets(again, 0, 10).first().id);
    EXPECT_THROW(library->album(QStringLiteral("no such album")), PhotoAlbumStateError);
}

TEST_F(PictureFolders, AccessIsTheRootsReadability)
{
    // All roots readable gives full access, some of them limited access, and none of them, or no
    // roots at all, is denied.
    const struct
    {
        QStringList roots;
        PhotoPermissionState state;
    } cases[] = {
        { { root, second }, PhotoPermissionState::authorized },
        { { root, root + QStringLiteral("/missing") }, PhotoPermissionState::limited },
        { { root + QStringLiteral("/missing") }, PhotoPermissionState::denied },
        { {}, PhotoPermissionState::denied },
    };
    for (const auto &c : cases) {
        roots = c.roots;
        EXPECT_EQ(library->requestPermission(), c.state) << c.roots.join(',').toStdString();
    }
}

TEST_F(PictureFolders, CreationTimeFromExifElseModificationTime)
{
    roots = { root };
    const QString dated = root + QStringLiteral("/Dated/old.jpg");
    const QString convert = QStringLiteral("/usr/bin/convert");
    QDir().mkpath(QFileInfo(dated).absolutePath());
    // Made under a temporary name and then renamed into place. The test needs ImageMagick and
    // exiftool under /usr/bin and stops here without the first.
    ASSERT_EQ(runProcess(convert,
                  { QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"),
                      dated + QStringLiteral(".tmp.jpg") })
                  .exitCode,
        0)
        << "ImageMagick";
    ASSERT_TRUE(QFile::rename(dated + QStringLiteral(".tmp.jpg"), dated));
    // Without -overwrite_original, exiftool would leave a copy of the old file in the album
    // folder.
    ASSERT_EQ(runProcess(QStringLiteral("/usr/bin/exiftool"),
                  { QStringLiteral("-overwrite_original"),
                      QStringLiteral("-DateTimeOriginal=2001:02:03 04:05:06"), dated })
                  .exitCode,
        0);
    writeJpeg(root + QStringLiteral("/Dated/new.jpg"), Qt::red, 1700000000);

    // EXIF stores this date without a time zone, and it is compared with a QDateTime in local
    // time.
    EXPECT_EQ(exifDateTimeOriginal(dated), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_FALSE(exifDateTimeOriginal(root + QStringLiteral("/Dated/new.jpg")));

    // The EXIF date decides which assets a date filter keeps, whatever the file's own time.
    const PhotoAlbum album = albumNamed(QStringLiteral("Dated"));
    PhotoAssetFilter since2010;
    since2010.createdFrom = QDateTime(QDate(2010, 1, 1), QTime(0, 0));
    // old.jpg was written just now but carries a date from 2001, so it drops out. new.jpg has no
    // EXIF date, and its file time of 1700000000, in November 2023, keeps it in.
    EXPECT_EQ(titles(library->assets(album, 0, 10, since2010)), QStringList { QStringLiteral("new.jpg") });
    EXPECT_EQ(library->assetCount(album, since2010), 1);
    EXPECT_EQ(library->assetCount(album), 2);
}

TEST_F(PictureFolders, ThumbnailsAreScaledJpegs)
{
    roots = { root };
    const PhotoAsset asset = library->assets(albumNamed(QStringLiteral("Holiday")), 0, 10).last();
    // Holiday also holds a video, so this makes sure that a picture was picked before its size is
    // checked.
    ASSERT_EQ(asset.type, PhotoAssetType::image);
    const auto bytes = library->thumbnail(asset, QSize(8, 8), 50);
    ASSERT_TRUE(bytes);
    const QImage image = QImage::fromData(*bytes, "JPEG");
    // 16 by 12 has to fit into 8 by 8: halving the width gives 8 by 6, with the proportions kept.
    EXPECT_EQ(image.size(), QSize(8, 6));
}

TEST(BackupNames, SameTitlesNeverShareAPath)
{
    const auto asset = [](const QString &id, const QString &title, const QString &file) {
        PhotoAsset a;
        a.id = id;
        a.title = title;
        a.filePath = file;
        return a;
    };
    const QList<PhotoAsset> library = {
        asset(QStringLiteral("AAAAAAAAxyz"), QStringLiteral("IMG_1.jpg"), QStringLiteral("/a/IMG_1.jpg")),
        asset(QStringLiteral("BBBBBBBBxyz"), QStringLiteral("img_1.JPG"), QStringLiteral("/b/img_1.JPG")),
        asset(QStringLiteral("CCCC"), QStringLiteral("solo.png"), QStringLiteral("/c/solo.png")),
        asset(QStringLiteral("DDDD"), QString(), QStringLiteral("/d/untitled.png")),
        asset(QStringLiteral("EEEEEEEEE"), QStringLiteral("noext"), QStringLiteral("/e/noext")),
        asset(QStringLiteral("FFFFFFFFF"), QStringLiteral("noext"), QStringLiteral("/f/noext")),
    };
    // The names are worked out over the whole library, since a title can only be seen to clash
    // next to the others.
    const QHash<QString, QString> names = backupRemoteNames(library);
    // Titles that differ only in case clash as well. A clashing name gets the first eight
    // characters of its id before the extension, so AAAAAAAAxyz gives "IMG_1 (AAAAAAAA).jpg";
    // without an extension they go at the end. A unique title stays as it is, and an empty one is
    // replaced by the file's name.
    const QStringList expected = { QStringLiteral("IMG_1 (AAAAAAAA).jpg"),
        QStringLiteral("img_1 (BBBBBBBB).JPG"), QStringLiteral("solo.png"), QStringLiteral("untitled.png"),
        QStringLiteral("noext (EEEEEEEE)"), QStringLiteral("noext (FFFFFFFF)") };
    for (int i = 0; i < library.size(); ++i)
        EXPECT_EQ(backupRemoteName(library[i], names), expected[i]) << i;
    // Unknown to the library: its title.
    EXPECT_EQ(backupRemoteName(
                  asset(QStringLiteral("Z"), QStringLiteral("new.jpg"), QStringLiteral("/z/new.jpg")), names),
        QStringLiteral("new.jpg"));

    // The video takes over the photo's remote name, id part included, and changes just the
    // extension, so the pair stays together.
    EXPECT_EQ(livePhotoVideoRemoteName(QStringLiteral("IMG_2 (AB).jpg"), QStringLiteral("/x/IMG_2.MOV")),
        QStringLiteral("IMG_2 (AB).MOV"));
    // An empty folder must not lead to a leading slash, nor a folder ending in a slash to a double
    // one.
    EXPECT_EQ(backupRemotePath(QString(), QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    EXPECT_EQ(backupRemotePath(QStringLiteral("Automatic upload/desk/"), QStringLiteral("a.jpg")),
        QStringLiteral("Automatic upload/desk/a.jpg"));
}

namespace {

// The foreground service as a channel that answers what the test says and records the calls.
class RecordingForegroundChannel : public NativeChannel
{
public:
    QString name() const override { return QString::fromLatin1(kForegroundChannel); }
    QVariant invokeMethod(const QString &method, const QVariant &arguments) override
    {
        calls.append(method);
        // Holds the latest arguments per method, while calls keeps the whole sequence.
        lastArguments.insert(method, arguments);
        // A method the test has not set an answer for succeeds, so a test names just the refusals
        // it needs.
        return answers.value(method, true);
    }
    QStringList calls;
    QHash<QString, QVariant> lastArguments;
    QHash<QString, QVariant> answers;
};

class BackupControllerTest : public PictureFolders
{
protected:
    void SetUp() override
    {
        // Goes first, because the roots, the library and its files come from the base fixture.
        PictureFolders::SetUp();
        roots = { root, second };
        store = ObjectStore::open(makeTempDir(QStringLiteral("support")), QStringLiteral("store"));
        // The store opens on its worker; waiting here lets the tests start on an open store.
        store->worker()->opened().waitForFinished();
        channel = std::make_shared<RecordingForegroundChannel>();
        BackupServices services;
        // The deleter does nothing because the base fixture's unique_ptr owns the library. The
        // controller goes first in any case: members of this class are destroyed before those of
        // the base.
        services.library = std::shared_ptr<PhotoLibrary>(library.get(), [](PhotoLibrary *) {});
        services.store = [this] { return store; };
        // Reads the fixture's profile at the time of the call, so a test may change it after
        // SetUp.
        services.currentProfile = [this] { return std::optional<StorageProfile>(profile); };
        services.foreground
            = std::make_shared<ForegroundServiceClient>(channel, [] { return std::optional<qint64>(7); });
        services.deviceFolderName = [] { return QStringLiteral("desk"); };
        // Stands in for the remote listing and records which folder was asked for, so a test can
        // check the trimmed path.
        services.listRemoteFolder = [this](const StorageProfile &, const QString &folder) {
            listedFolder = folder;
            return remote;
        };
        controller = std::make_unique<BackupController>(std::move(services));
    }

    SelectableAlbum stored(const QString &name)
    {
        // Looks the album up under the current roots, so the id is the one the library gives at
        // that moment.
        const PhotoAlbum album = albumNamed(name);
        SelectableAlbum value;
        value.albumId = album.id;
        value.name = album.name;
        return value;
    }

    std::shared_ptr<ObjectStore> store;
    std::shared_ptr<RecordingForegroundChannel> channel;
    StorageProfile profile;
    QMap<QString, FileEntry> remote;
    QString listedFolder;
    // Declared last and so destroyed first, while the store, profile and remote listing that its
    // services refer to still exist.
    std::unique_ptr<BackupController> controller;
};

FileEntry remoteFile(const QString &path)
{
    FileEntry entry;
    entry.id = path;
    entry.filePath = path;
    return entry;
}

} // namespace

TEST_F(BackupControllerTest, CandidatesAreSelectedAlbumsLessExcludedOnes)
{
    ASSERT_TRUE(waitFor(controller->reloadBackupInfo()));
    // One fewer than the five names that albums(true) gives for the same two roots.
    EXPECT_EQ(controller->state().availableAlbums.size(), 4);
    EXPECT_TRUE(controller->state().candidateAssetIds.isEmpty());
    ASSERT_TRUE(controller->state().availableAlbums.first().thumbnail);

    ASSERT_TRUE(
        waitFor(controller->setAlbumSelection(stored(QStringLiteral("Holiday")), BackupSelection::select)));
    // beach.jpg, clip.mp4 and sunset.JPG. The wait is on the count itself, because the recount may
    // end after the future returned by the selection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().candidateAssetIds.size() == 3; }, 20000));

    // An asset in the all-assets album and in an excluded one is no candidate.
    SelectableAlbum all;
    all.albumId = QStringLiteral("isAll");
    all.name = QStringLiteral("Recents");
    ASSERT_TRUE(waitFor(controller->setAlbumSelection(all, BackupSelection::select)));
    ASSERT_TRUE(
        waitFor(controller->setAlbumSelection(stored(QStringLiteral("Live")), BackupSelection::exclude)));
    // Seven assets in all less the two in Live. Holiday's three lie in both selected albums and
    // count once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().candidateAssetIds.size() == 5; }, 20000));
    EXPECT_EQ(controller->state().selectedBackupAlbums.size(), 2);
    EXPECT_TRUE(controller->state().isExcluded(stored(QStringLiteral("Live")).albumId));

    // Recorded uploads count as backed up, the fast recount included.
    const QString oneId = *controller->state().candidateAssetIds.begin();
    // The second id belongs to no candidate. It is stored as uploaded but must not appear among
    // the backed-up assets.
    ASSERT_TRUE(waitFor(store->saveUploadedAssets({ oneId, QStringLiteral("not a candidate") })));
    ASSERT_TRUE(waitFor(controller->updateBackupAssetCountFast()));
    EXPECT_EQ(controller->state().backedUpAssetIds, QSet<QString> { oneId });
    // Five candidates less the one recorded as uploaded.
    EXPECT_EQ(controller->state().remainingCount(), 4);

    // Storing the same album again replaces its record.
    ASSERT_TRUE(waitFor(controller->removeAlbumSelection(stored(QStringLiteral("Live")))));
    // With the exclusion gone, the two assets in Live count again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().candidateAssetIds.size() == 7; }, 20000));
    EXPECT_TRUE(controller->state().excludedBackupAlbums.isEmpty());
}

TEST_F(BackupControllerTest, OnlyNewCountsAssetsCreatedSinceTheChoice)
{
    ASSERT_TRUE(waitFor(controller->reloadBackupInfo()));
    ASSERT_TRUE(waitFor(
        controller->setAlbumSelection(stored(QStringLiteral("Holiday")), BackupSelection::select, true)));
    ASSERT_TRUE(waitFor(controller->updateBackupAssetCount()));
    // clip.mp4 is the close case: SetUp wrote it moments before the choice, and it still has to
    // count as old.
    EXPECT_TRUE(controller->state().candidateAssetIds.isEmpty());
    ASSERT_TRUE(controller->state().selectedBackupAlbums.first().backupStartDate);
    // No time is passed, so the picture is dated now, after the start date set by the choice.
    writeJpeg(root + QStringLiteral("/Holiday/fresh.jpg"));
    ASSERT_TRUE(waitFor(controller->updateBackupAssetCount()));
    EXPECT_EQ(controller->state().candidateAssetIds.size(), 1);

    // Choosing "All" again clears the start date.
    ASSERT_TRUE(waitFor(
        controller->setAlbumSelection(stored(QStringLiteral("Holiday")), BackupSelection::select, false)));
    EXPECT_FALSE(controller->state().selectedBackupAlbums.first().backupStartDate);
}

TEST_F(BackupControllerTest, MatchFindsAssetsOnlyAtTheirOwnPaths)
{
    // With one root there is a single beach.jpg, so its remote name is the bare title. Under both
    // roots it would carry an id, and the file in the subfolder would prove nothing.
    roots = { root };
    profile.autouploadPath = QStringLiteral("Photos///");
    // "beach.jpg" lies in a subfolder: another file of that name, not this asset's backup.
    remote.insert(QStringLiteral("loose.jpg"), remoteFile(QStringLiteral("Photos/loose.jpg")));
    remote.insert(QStringLiteral("other/beach.jpg"), remoteFile(QStringLiteral("Photos/other/beach.jpg")));
    remote.insert(QStringLiteral("IMG_2.jpg"), remoteFile(QStringLiteral("Photos/IMG_2.jpg")));
    QFuture<QString> first = controller->matchExistingFiles();
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(listedFolder, QStringLiteral("Photos"));
    // Only loose.jpg counts: beach.jpg lies at another path, and IMG_2.jpg is there without its
    // video.
    EXPECT_EQ(first.result(), QStringLiteral("Matched 1 new asset(s). Total uploaded asset IDs: 1"));

    // The live photo matches once its video is there too.
    remote.insert(QStringLiteral("IMG_2.MOV"), remoteFile(QStringLiteral("Photos/IMG_2.MOV")));
    QFuture<QString> second = controller->matchExistingFiles();
    ASSERT_TRUE(waitFor(second));
    EXPECT_EQ(second.result(), QStringLiteral("Matched 1 new asset(s). Total uploaded asset IDs: 2"));
    QFuture<QString> third = controller->matchExistingFiles();
    ASSERT_TRUE(waitFor(third));
    // Matches recorded by earlier runs are not counted as new, and the total stays.
    EXPECT_EQ(third.result(), QStringLiteral("No new matches. Total uploaded asset IDs: 2"));

    ASSERT_TRUE(waitFor(controller->resetUploadedFiles()));
    EXPECT_EQ(store->countUploadedAssets().result(), 0);
}

TEST_F(BackupControllerTest, TargetFolderTrimsAtMostFiveSlashes)
{
    const struct
    {
        std::optional<QString> path;
        QString folder;
    } cases[] = {
        { std::nullopt, QStringLiteral("Automatic upload/desk") },
        { QStringLiteral("Camera///"), QStringLiteral("Camera") },
        { QStringLiteral("Camera//////"), QStringLiteral("Camera/") },
    };
    for (const auto &c : cases) {
        StorageProfile p;
        p.autouploadPath = c.path;
        EXPECT_EQ(controller->backupTargetFolder(p), c.folder);
        // The profile is changed as well: the trimmed path is written back into the object passed
        // in. Without a path the folder is built from the device's name, and the profile is not
        // checked.
        if (c.path)
            EXPECT_EQ(p.autouploadPath, c.folder);
    }
}

TEST_F(BackupControllerTest, SettingsRecordFollowsTheState)
{
    EXPECT_FALSE(store->loadBackupSettingsRecord());
    ASSERT_TRUE(waitFor(controller->setAutoBackup(true)));
    ASSERT_TRUE(waitFor(controller->saveBackupSettingsRecord()));
    const auto record = store->loadBackupSettingsRecord();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isAutoBackup);
    // Nothing here set this flag, so the record carries the state's starting value of true.
    EXPECT_TRUE(record->backupRequireWifi);

    // A second controller on the same services shares the store, so the value can reach it only
    // through the saved record.
    BackupController other(controller->services());
    other.restoreBackupSettings();
    EXPECT_TRUE(other.state().isAutoBackup);
}

TEST_F(BackupControllerTest, BackgroundSwitchKeepsItsOldValuesWhenTheServiceRefuses)
{
    QStringList errors;
    int batteryPrompts = 0;
    const auto onError = [&](const QString &key) { errors.append(key); };
    const auto onBattery = [&] { ++batteryPrompts; };
    channel->answers.insert(QStringLiteral("isIgnoringBatteryOptimizations"), false);

    // Enable refused: back to off, and configure is never sent.
    channel->answers.insert(QStringLiteral("enable"), false);
    // An empty field leaves its setting as it is. The first is the switch itself, the second the
    // Wi-Fi condition, the third the charging condition.
    controller->configureBackgroundBackup({ true, {}, {}, {} }, onBattery, onError).waitForFinished();
    EXPECT_FALSE(controller->state().backgroundBackup);
    EXPECT_EQ(errors, QStringList { QStringLiteral("backup_controller_page_background_configure_error") });
    // Has to be checked before the next step, which does send "configure" and adds it to the same
    // list.
    EXPECT_FALSE(channel->calls.contains(QStringLiteral("configure")));

    // Enabled and configured: stored.
    channel->answers.insert(QStringLiteral("enable"), true);
    ASSERT_TRUE(waitFor(controller->configureBackgroundBackup({ true, {}, true, {} }, onBattery, onError)));
    EXPECT_TRUE(controller->state().backgroundBackup);
    ASSERT_TRUE(store->loadBackupSettingsRecord());
    EXPECT_TRUE(store->loadBackupSettingsRecord()->backupRequireCharging);
    // Gives the battery prompt a moment to arrive in case it is delivered through the event loop.
    QTest::qWait(10);
    EXPECT_GE(batteryPrompts, 1);

    // Configure refused while on: every flag as it was.
    channel->answers.insert(QStringLiteral("configure"), false);
    // Both conditions are true by now, Wi-Fi from the start and charging from the step before, so
    // a change that was not undone would show in either.
    controller->configureBackgroundBackup({ {}, false, false, {} }, onBattery, onError).waitForFinished();
    EXPECT_TRUE(controller->state().backupRequireWifi);
    EXPECT_TRUE(controller->state().backupRequireCharging);
    // One error per refusal; the successful step between them added none.
    EXPECT_EQ(errors.size(), 2);
}

TEST_F(BackupControllerTest, SearchFiltersTheDisplayedAlbums)
{
    ASSERT_TRUE(waitFor(controller->loadAvailableBackupAlbumsInfo()));
    // Capitals against "Holiday" show that the search ignores case and accepts part of a name.
    controller->setDisplayedAlbums(QStringLiteral("HOL"));
    ASSERT_EQ(controller->state().displayedAlbums.size(), 1);
    EXPECT_EQ(controller->state().displayedAlbums.first().name(), QStringLiteral("Holiday"));
    controller->setDisplayedAlbums(QStringLiteral("zzz"));
    EXPECT_TRUE(controller->state().displayedAlbums.isEmpty());
    // A null search text brings back the full list after a search that found nothing.
    controller->setDisplayedAlbums(QString());
    EXPECT_EQ(controller->state().displayedAlbums.size(), 4);
}
