// Backup runs against real peers: an encrypted S3 profile on s3rver read back through rclone's
// own crypt remote, and an rclone profile on a local remote, both checked with rclone; the named
// lock shared with another holder.
#include "../transfers/transfer_peer_fixture.h"
#include "backup/background_backup.h"
#include "backup/background_service/background_service_state.h"
#include "backup/backup_controller.h"
#include "backup/backup_runs.h"
#include "backup/folder_photo_library.h"
#include "core/startup/named_lock.h"
#include "rclone/rclone_test_remotes.h"
#include "storage/object_store.h"
#include "support/fake_clock.h"
#include "support/rclone_cli.h"
#include "support/s3rver_peer.h"
#include "support/test_pictures.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace halvane;
using namespace halvane::test;

namespace {

// Used both for the profile and for rclone's crypt remote. The two must agree, or rclone could not
// decrypt the names and contents that the backup wrote.
const QString kPassword = QStringLiteral("photo pass");

// Picture folders, a store, a lock of its own and a controller over a transfer manager.
struct BackupRig
{
    // The transfer manager is kept by address, so it must outlive the rig. The profile comes as a
    // function, so a test can change the profile after the rig is built.
    BackupRig(TransferManager &transfers, std::function<std::optional<StorageProfile>()> profile)
        : pictures(makeTempDir(QStringLiteral("pictures")))
        , phone(makeTempDir(QStringLiteral("phone")))
        , lockPath(makeTempDir(QStringLiteral("lock")) + QStringLiteral("/quarn.lock"))
        , holder(lockPath)
    {
        // Two root folders let albums from different places hold files with the same title. The
        // callbacks capture this, so the rig must stay where it was built.
        library = std::make_shared<FolderPhotoLibrary>([this] { return QStringList { pictures, phone }; });
        store = ObjectStore::open(makeTempDir(QStringLiteral("support")), QStringLiteral("store"));
        store->worker()->opened().waitForFinished();
        BackupServices services;
        services.library = library;
        services.store = [this] { return store; };
        services.currentProfile = std::move(profile);
        services.transfers = &transfers;
        services.lockHolder = &holder;
        services.deviceFolderName = [] { return QStringLiteral("desk"); };
        // Waits timed by this clock pass only when a test advances it, so a time-out can be tested
        // without real waiting.
        services.clock = &clock;
        // The three arguments are ignored; a test decides the answer through the flag, which is
        // read at each call.
        services.constraintsMet = [this](bool, bool, bool) { return constraintsMet; };
        controller = std::make_unique<BackupController>(std::move(services));
    }

    // The first part of the relative path becomes the album name: Holiday/IMG_1.jpg is found later
    // under Holiday.
    QString add(const QString &folder, const QString &relative, const QByteArray &bytes)
    {
        const QString path = folder + QLatin1Char('/') + relative;
        writeFile(path, bytes);
        return path;
    }

    // Turns a listed album into the form that selection needs, with nothing selected yet. An
    // unknown name marks the test failed but still returns an empty album, since ASSERT cannot be
    // used in a function that returns a value.
    SelectableAlbum albumNamed(const QString &name)
    {
        for (const PhotoAlbum &album : library->albums(false)) {
            if (album.name == name)
                return SelectableAlbum { album.id, std::nullopt, std::nullopt, album.name, std::nullopt,
                    BackupSelection::none };
        }
        ADD_FAILURE() << "no album " << name.toStdString();
        return {};
    }

    void select(const QString &name)
    {
        EXPECT_TRUE(waitFor(controller->setAlbumSelection(albumNamed(name), BackupSelection::select)));
    }

    // An empty string means the run succeeded; other text is the reason it did not. The result is
    // read only from a finished future that holds one, because result() on an unfinished future
    // would block. A run that exceeds two minutes gives the marker text instead.
    QString run()
    {
        QFuture<QString> run = controller->runForegroundBackup();
        EXPECT_TRUE(waitFor(run, 120000));
        return run.isFinished() && run.resultCount() ? run.result() : QStringLiteral("(unfinished)");
    }

    QString pictures;
    QString phone;
    QString lockPath;
    // Must be declared after lockPath, because members are initialised in declaration order and
    // the holder is built from that path.
    LockHolder holder;
    FakeClock clock;
    bool constraintsMet = true;
    std::shared_ptr<FolderPhotoLibrary> library;
    std::shared_ptr<ObjectStore> store;
    // Declared last so that it is destroyed first, while the store, clock, lock holder and flag
    // that its services point to still exist.
    std::unique_ptr<BackupController> controller;
};

// Adds encryption to the S3 peer's profile and sets up rclone as an independent reader, so a
// backup is checked by a program that did not write it.
class S3Backup : public TransferPeerFixture<S3rverPeer>
{
protected:
    void SetUp() override
    {
        // Must run first: the profile, the peer and the bucket used below come from the base
        // fixture.
        TransferPeerFixture::SetUp();
        useProfile(withEncryptionPassword(profile, kPassword));
        const QString configPath = makeTempDir(QStringLiteral("rclone")) + QStringLiteral("/rclone.conf");
        // The config file does not exist yet. This instance serves only to obscure the password,
        // the form in which rclone expects it in its config.
        const RcloneCli bare(configPath);
        // The vault remote is a crypt layer over the bucket of the store remote. Its name
        // encryption and encoding settings must match what the backup writes, or the listing would
        // not decrypt. Path-style addressing puts the bucket in the path, so the local endpoint
        // needs no host name for each bucket.
        writeFile(configPath,
            QStringLiteral(
                "[store]\ntype = s3\nprovider = Other\naccess_key_id = %1\nsecret_access_key = %2\n"
                "endpoint = %3\nregion = us-east-1\nforce_path_style = true\n\n"
                "[vault]\ntype = crypt\nremote = store:%4\npassword = %5\n"
                "filename_encryption = standard\ndirectory_name_encryption = true\n"
                "filename_encoding = base64\n")
                .arg(peer->accessKey(), peer->secretKey(), peer->endpoint(), bucket, bare.obscure(kPassword))
                .toUtf8());
        cli.emplace(configPath);
        // Captures this rather than a copy of the profile, so a later useProfile in a test reaches
        // the rig too.
        rig = std::make_unique<BackupRig>(manager, [this] { return std::optional<StorageProfile>(profile); });
    }

    std::optional<RcloneCli> cli;
    std::unique_ptr<BackupRig> rig;
};

} // namespace

TEST_F(S3Backup, EncryptedBackupReadsBackThroughRcloneAndOnlyNewPicturesGoUpAgain)
{
    const QByteArray red = jpegBytes(Qt::red);
    const QByteArray blue = jpegBytes(Qt::blue);
    rig->add(rig->pictures, QStringLiteral("Holiday/IMG_1.jpg"), red);
    rig->add(rig->pictures, QStringLiteral("Holiday/beach.jpg"), jpegBytes(Qt::green));
    // Same title in another album: both must survive, under their own names.
    rig->add(rig->phone, QStringLiteral("Camera/IMG_1.jpg"), blue);
    // A live photo: the still and its video.
    rig->add(rig->phone, QStringLiteral("Camera/LIVE.jpg"), jpegBytes(Qt::yellow));
    // The video shares the base name LIVE with the still, which makes them one asset with two
    // files. Its bytes need not be playable, as they are only compared.
    rig->add(rig->phone, QStringLiteral("Camera/LIVE.MOV"), QByteArray("moving picture"));
    rig->select(QStringLiteral("Holiday"));
    rig->select(QStringLiteral("Camera"));
    // The all-assets album too: its assets are the same ones, uploaded once.
    EXPECT_TRUE(
        waitFor(rig->controller->setAlbumSelection(SelectableAlbum { QStringLiteral("isAll"), {}, {},
                                                       QStringLiteral("Recents"), {}, BackupSelection::none },
            BackupSelection::select)));

    EXPECT_EQ(rig->run(), QString());
    EXPECT_EQ(rig->controller->state().backupProgress, BackupProgressEnum::idle);
    EXPECT_FALSE(rig->holder.hasLock());

    const QStringList paths = cli->listPaths(QStringLiteral("vault:"));
    const QString folder = QStringLiteral("Automatic upload/desk/");
    QStringList files;
    for (const QString &path : paths) {
        // Keeps entries below the upload folder whose path has a dot, which drops plain folder
        // entries, and then cuts off the common prefix.
        if (path.startsWith(folder) && path.contains(QLatin1Char('.')))
            files.append(path.mid(folder.size()));
    }
    // Five files: two from the IMG_1 pictures, beach.jpg, LIVE.jpg and LIVE.MOV. Uploading the
    // all-assets album separately would give more.
    ASSERT_EQ(files.size(), 5) << paths.join(QLatin1Char('\n')).toStdString();
    QStringList sameTitle;
    for (const QString &file : files) {
        // Both pictures with the shared title get a suffix, not just the second. Only the opening
        // of the suffix is matched, so its content is left free.
        if (file.startsWith(QLatin1String("IMG_1 (")))
            sameTitle.append(file);
    }
    ASSERT_EQ(sameTitle.size(), 2);
    // Which of the two names belongs to which picture is not fixed, so both are read and each
    // content may be in either place.
    QList<QByteArray> contents = { cli->cat(QStringLiteral("vault:") + folder + sameTitle[0]),
        cli->cat(QStringLiteral("vault:") + folder + sameTitle[1]) };
    EXPECT_TRUE(contents.contains(red));
    EXPECT_TRUE(contents.contains(blue));
    EXPECT_TRUE(files.contains(QStringLiteral("LIVE.MOV")));
    EXPECT_EQ(cli->cat(QStringLiteral("vault:") + folder + QStringLiteral("LIVE.MOV")),
        QByteArray("moving picture"));
    // Four assets against five files, because the live photo is recorded once for its still and
    // video together.
    EXPECT_EQ(rig->store->countUploadedAssets().result(), 4);
    const int putsBefore = proxy->count("PUT", {}, {});

    // A new picture: the next run uploads it alone.
    rig->add(rig->pictures, QStringLiteral("Holiday/new.jpg"), jpegBytes(Qt::magenta));
    EXPECT_EQ(rig->run(), QString());
    EXPECT_EQ(rig->store->countUploadedAssets().result(), 5);
    // One more PUT for one new picture: the four recorded assets were not sent again, and the
    // count of recorded ids goes from 4 to 5.
    EXPECT_EQ(proxy->count("PUT", {}, {}) - putsBefore, 1);
    EXPECT_EQ(
        cli->cat(QStringLiteral("vault:") + folder + QStringLiteral("new.jpg")), jpegBytes(Qt::magenta));
}

TEST_F(S3Backup, RunsWaitForTheLockTheConstraintsAndTheLibrary)
{
    rig->add(rig->pictures, QStringLiteral("Holiday/a.jpg"), jpegBytes(Qt::red));
    rig->select(QStringLiteral("Holiday"));

    // Another worker holds the lock: the run gives up after the time-out, uploading nothing.
    LockHolder other(rig->lockPath);
    other.take(LockPort::tryTake(rig->lockPath));
    ASSERT_TRUE(other.hasLock());
    QFuture<QString> waiting = rig->controller->runForegroundBackup();
    // Moves the fake clock by up to 35 seconds in steps of one. Events run before each step, so
    // that a wait started in one round can fall due in a later one. The loop ends early once the
    // run has given up.
    for (int i = 0; i < 35 && !waiting.isFinished(); ++i) {
        QCoreApplication::processEvents();
        rig->clock.advance(std::chrono::seconds(1));
    }
    ASSERT_TRUE(waitFor(waiting));
    EXPECT_EQ(waiting.result(), QStringLiteral("Another backup is running"));
    EXPECT_EQ(rig->controller->state().backupProgress, BackupProgressEnum::idle);
    // Our release never frees the other holder's lock.
    releaseBackupLock(rig->holder);
    // Taking the lock must still fail, which proves that the other holder kept it through our
    // release.
    EXPECT_FALSE(LockPort::tryTake(rig->lockPath));
    // Frees the lock, so that the refusals below come from the conditions or the cancel and not
    // from the lock.
    other.drop();

    rig->constraintsMet = false;
    EXPECT_EQ(rig->run(), QStringLiteral("Backup waits for its conditions (network, charging, battery)"));
    rig->constraintsMet = true;
    // Covers both refusals so far, the lock time-out and the unmet conditions: neither recorded an
    // upload.
    EXPECT_EQ(rig->store->countUploadedAssets().result(), 0);

    // The background pass answers true without uploading when its conditions are not met.
    rig->constraintsMet = false;
    QFuture<bool> background = runBackgroundBackupPass(*rig->controller, profile, CancelToken());
    ASSERT_TRUE(waitFor(background));
    EXPECT_TRUE(background.result());
    EXPECT_EQ(rig->store->countUploadedAssets().result(), 0);
    rig->constraintsMet = true;

    // A cancelled pass stops before its first asset and reports the failure.
    CancelToken cancelled;
    // Cancelled before the pass starts, so the outcome does not depend on timing. The conditions
    // are met again by now, which leaves the token as the only reason for false.
    cancelled.cancel();
    QFuture<bool> stopped = runBackgroundBackupPass(*rig->controller, profile, cancelled);
    ASSERT_TRUE(waitFor(stopped));
    EXPECT_FALSE(stopped.result());
    EXPECT_EQ(rig->store->countUploadedAssets().result(), 0);

    // The same rig with a fresh token, a free lock and met conditions uploads its one picture.
    // This shows that the zero counts above came from the refusals and not from a setup that could
    // never upload.
    QFuture<bool> done = runBackgroundBackupPass(*rig->controller, profile, CancelToken());
    ASSERT_TRUE(waitFor(done, 120000));
    EXPECT_TRUE(done.result());
    EXPECT_EQ(rig->store->countUploadedAssets().result(), 1);
}

TEST(RcloneBackup, PicturesLandOnTheRemoteUnderTheirFolder)
{
    // The remote is a local folder, so the uploaded files can be read straight from disk.
    const QString remoteFolder = makeFolderRemote(QStringLiteral("photos"));
    StorageProfile profile;
    profile.rcloneRemoteName = QStringLiteral("photos");
    // With a path set, files land directly in it: Pets/cat.jpg becomes Backups/cat.jpg, with
    // neither the album name nor the device folder in between.
    profile.autouploadPath = QStringLiteral("Backups/");
    ProfileState profiles;
    profiles.setProfilesAndCurrent({ profile }, profile);
    TransferManager manager { profiles };
    // Declared after the manager and so destroyed before it, as the rig keeps a pointer to it.
    BackupRig rig(manager, [profile] { return std::optional<StorageProfile>(profile); });
    rig.add(rig.pictures, QStringLiteral("Pets/cat.jpg"), jpegBytes(Qt::gray));
    rig.add(rig.pictures, QStringLiteral("Pets/dog.jpg"), jpegBytes(Qt::black));
    rig.select(QStringLiteral("Pets"));
    EXPECT_EQ(rig.run(), QString());
    EXPECT_EQ(readFile(remoteFolder + QStringLiteral("/Backups/cat.jpg")), jpegBytes(Qt::gray));
    EXPECT_EQ(readFile(remoteFolder + QStringLiteral("/Backups/dog.jpg")), jpegBytes(Qt::black));
    EXPECT_EQ(rig.store->countUploadedAssets().result(), 2);

    // Matching finds both at their own paths after a reset.
    ASSERT_TRUE(waitFor(rig.store->clearUploadedAssets()));
    // Only the record was cleared; the files are still on the remote. Matching must find them
    // there and record them again without a new run, hence 2 new and 2 in total.
    QFuture<QString> match = rig.controller->matchExistingFiles();
    ASSERT_TRUE(waitFor(match, 60000));
    EXPECT_EQ(match.result(), QStringLiteral("Matched 2 new asset(s). Total uploaded asset IDs: 2"));
}

TEST_F(S3Backup, TheBackgroundInstancesPassUploadsWhatTheStoreSelected)
{
    rig->add(rig->pictures, QStringLiteral("Holiday/bg.jpg"), jpegBytes(Qt::darkRed));
    StorageProfile withFolder = profile;
    withFolder.autouploadPath = QStringLiteral("bg/");
    useProfile(withFolder);
    // The instance's process-wide store, where the UI stored the choice.
    const auto store
        = openUploadedAssetStore(makeTempDir(QStringLiteral("bgsupport")), QStringLiteral("YmFja2dyb3VuZA"));
    SelectableAlbum holiday = rig->albumNamed(QStringLiteral("Holiday"));
    // albumNamed returns an unselected album, so the choice is set here and written straight to
    // the store, as no controller takes part in this step.
    holiday.selection = BackupSelection::select;
    ASSERT_TRUE(waitFor(store->putBackupRecord(holiday)));

    // Copied so that the callback holds its own path and does not depend on the rig.
    const QString pictures = rig->pictures;
    BackgroundBackup::Options options;
    options.profiles = &profiles;
    options.pictureFolders = [pictures] { return QStringList { pictures }; };
    BackgroundBackup background(options);
    // Uses the rig's lock path, a temporary one, so the pass competes for no lock outside this
    // test.
    BackgroundServiceState state(rig->lockPath);
    state.setCurrentProfile(profile);
    BackgroundServiceHooks hooks = background.hooks();
    // Preparing comes before the pass, and the check below confirms that it has left a controller
    // in place.
    hooks.prepareBackup(state);
    ASSERT_TRUE(background.controller());
    QFuture<bool> pass = hooks.runBackupPass(state, profile, CancelToken());
    ASSERT_TRUE(waitFor(pass, 120000));
    EXPECT_TRUE(pass.result());
    EXPECT_EQ(cli->cat(QStringLiteral("vault:bg/bg.jpg")), jpegBytes(Qt::darkRed));
    // Counted in the store opened above, not in the rig's own, so the pass must have read its
    // selection from that store and recorded the upload there.
    EXPECT_EQ(store->countUploadedAssets().result(), 1);
}
