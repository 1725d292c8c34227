// Photo backup through the assembled window: the S3 connection gets end-to-end encryption in its
// settings (rclone's own cipher), the drawer's "Photo backup" leads to the album selection, where
// two picture folders are added and an album of each is chosen; "Start Backup" uploads them. The
// pictures read back byte-equal through an rclone crypt remote made from the same password; a
// picture added later is the only object the next run writes to the bucket.
#include "journey_app.h"
#include "journey_steps.h"
#include "journey_steps_sync.h"

#include "support/aws_cli.h"
#include "support/rclone_cli.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/root_window.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

const QString kPassword = QStringLiteral("journey photo pass");

// Each object of the bucket with what changes when it is written again (a new upload of an
// encrypted file has a new nonce, so a new ETag, and a new time).
QMap<QString, QString> bucketObjects(const S3Peer &peer, const QString &bucket)
{
    const ProcessResult listed = runAws(peer,
        { QStringLiteral("s3api"), QStringLiteral("list-objects-v2"), QStringLiteral("--bucket"), bucket,
            QStringLiteral("--output"), QStringLiteral("json") });
    QMap<QString, QString> objects;
    const QJsonArray contents
        = QJsonDocument::fromJson(listed.out).object().value(QStringLiteral("Contents")).toArray();
    for (const QJsonValue &value : contents) {
        const QJsonObject object = value.toObject();
        objects.insert(object.value(QStringLiteral("Key")).toString(),
            object.value(QStringLiteral("ETag")).toString() + u' '
                + object.value(QStringLiteral("LastModified")).toString());
    }
    return objects;
}

// The plain path below the crypt remote whose name is `file`.
QString pathOf(const QStringList &paths, const QString &file)
{
    for (const QString &path : paths) {
        if (path == file || path.endsWith(u'/' + file))
            return path;
    }
    return {};
}

// Waits for the page's stats to read the text; fails the test with what they read.
bool statsRead(JourneyApp &app, const QString &text, int timeoutMs = 90000)
{
    QString shown;
    const bool read = app.waitFor(
        [&] {
            auto *stats = app.find<QLabel>(QStringLiteral("Backup stats"), 1000);
            shown = stats ? stats->text() : QString();
            return shown == text;
        },
        timeoutMs);
    if (!read)
        ADD_FAILURE() << "the stats read " << shown.toStdString();
    return read;
}

} // namespace

TEST(Journeys, PhotoBackupToAnEncryptedS3ConnectionThenOnlyTheNewPicture)
{
    qunsetenv("AWS_CA_BUNDLE");
    S3rverPeer &peer = S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("photos"));
    const QString configPath = makeTempDir(QStringLiteral("rclone")) + QStringLiteral("/check.conf");
    const RcloneCli bare(configPath);
    writeFile(configPath,
        QStringLiteral("[store]\ntype = s3\nprovider = Other\naccess_key_id = %1\nsecret_access_key = %2\n"
                       "endpoint = %3\nregion = us-east-1\nforce_path_style = true\n\n"
                       "[vault]\ntype = crypt\nremote = store:%4\npassword = %5\n"
                       "filename_encryption = standard\ndirectory_name_encryption = true\n"
                       "filename_encoding = base64\n")
            .arg(peer.accessKey(), peer.secretKey(), peer.endpoint(), bucket, bare.obscure(kPassword))
            .toUtf8());
    const RcloneCli cli(configPath);

    const QString pictures = makeTempDir(QStringLiteral("pictures"));
    const QString phone = makeTempDir(QStringLiteral("phone"));
    const QMap<QString, QByteArray> first {
        { QStringLiteral("beach.jpg"), jpegBytes(Qt::red, QSize(32, 24)) },
        { QStringLiteral("sunset.jpg"), jpegBytes(Qt::green, QSize(32, 24)) },
        { QStringLiteral("cat.jpg"), jpegBytes(Qt::blue, QSize(32, 24)) },
    };
    writeFile(pictures + QStringLiteral("/Holiday/beach.jpg"), first[QStringLiteral("beach.jpg")]);
    writeFile(pictures + QStringLiteral("/Holiday/sunset.jpg"), first[QStringLiteral("sunset.jpg")]);
    writeFile(phone + QStringLiteral("/Camera/cat.jpg"), first[QStringLiteral("cat.jpg")]);

    JourneyApp app;
    ASSERT_TRUE(connectS3FromFirstScreen(app, peer, bucket));
    ASSERT_TRUE(app.waitFor([&] { return app.window().drawer()->isVisible(); }));

    // End-to-end encryption in the connection's settings, then the cipher rclone reads.
    ASSERT_TRUE(openFromDrawer(app, QStringLiteral("Account settings"), QStringLiteral("/profile-settings")));
    app.answerButton(QStringLiteral("Start"));
    app.answerText(QStringLiteral("Plaintext password"), kPassword, QStringLiteral("Enable E2EE"));
    ASSERT_TRUE(app.click(QStringLiteral("E2E encryption")));
    ASSERT_TRUE(app.waitFor([&] {
        auto *e2ee = app.find<QCheckBox>(QStringLiteral("E2E encryption"), 1000);
        return app.answered() && e2ee && e2ee->isChecked();
    })) << "encryption was not turned on";
    auto *v2 = app.find<QCheckBox>(QStringLiteral("V2 cipher"));
    ASSERT_TRUE(v2);
    if (v2->isChecked()) {
        app.answerButton(QStringLiteral("Disable"));
        ASSERT_TRUE(app.click(QStringLiteral("V2 cipher")));
        ASSERT_TRUE(app.waitFor([&] {
            auto *box = app.find<QCheckBox>(QStringLiteral("V2 cipher"), 1000);
            return app.answered() && box && !box->isChecked();
        }));
    }

    // Two picture folders, an album of each.
    ASSERT_TRUE(openFromDrawer(app, QStringLiteral("Photo backup"), QStringLiteral("/backupController")));
    ASSERT_TRUE(app.click(QStringLiteral("Select")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/backupAlbumSelection"); }));
    for (const QString &folder : { pictures, phone }) {
        ASSERT_TRUE(app.click(QStringLiteral("Add folder")));
        ASSERT_TRUE(chooseInFileDialog(app, folder));
        ASSERT_TRUE(app.waitFor([&] {
            return app.rowTexts(QStringLiteral("Picture folders")).contains(folder);
        })) << app.rowTexts(QStringLiteral("Picture folders")).join(u',').toStdString();
    }
    for (const QString &album : { QStringLiteral("Holiday"), QStringLiteral("Camera") }) {
        app.answerButton(QStringLiteral("All"));
        ASSERT_TRUE(app.click(album)) << "no album " << album.toStdString();
        ASSERT_TRUE(app.find(QStringLiteral("Remove ") + album)) << album.toStdString() << " was not chosen";
        ASSERT_TRUE(app.answered());
    }
    ASSERT_TRUE(app.click(QStringLiteral("Back")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/backupController"); }));
    ASSERT_TRUE(statsRead(app, QStringLiteral("Backed up 0 out of 3\nRemaining: 3")));

    ASSERT_TRUE(app.click(QStringLiteral("Start Backup")));
    ASSERT_TRUE(statsRead(app, QStringLiteral("Backed up 3 out of 3\nRemaining: 0")));
    ASSERT_TRUE(app.find(QStringLiteral("Start Backup"), 60000)) << "the run did not end";

    // Read back through rclone's own crypt with the same password.
    QStringList plain = cli.listPaths(QStringLiteral("vault:"));
    for (auto it = first.begin(); it != first.end(); ++it) {
        const QString path = pathOf(plain, it.key());
        ASSERT_FALSE(path.isEmpty()) << it.key().toStdString() << " not among "
                                     << plain.join(u',').toStdString();
        EXPECT_EQ(cli.cat(QStringLiteral("vault:") + path), it.value()) << path.toStdString();
    }
    // Nothing in the bucket is readable as the plain names.
    for (const QString &key : bucketObjects(peer, bucket).keys())
        EXPECT_FALSE(key.contains(QLatin1String(".jpg"))) << key.toStdString();

    // A new picture: the next run writes it alone.
    const QMap<QString, QString> before = bucketObjects(peer, bucket);
    const QByteArray dog = jpegBytes(Qt::magenta, QSize(32, 24));
    writeFile(phone + QStringLiteral("/Camera/dog.jpg"), dog);
    // The page counts it (a folder changed under it) and offers the run again.
    ASSERT_TRUE(statsRead(app, QStringLiteral("Backed up 3 out of 4\nRemaining: 1")));
    ASSERT_TRUE(app.waitFor([&] {
        auto *start = app.find<QPushButton>(QStringLiteral("Start Backup"), 1000);
        return start && start->isEnabled();
    }));
    ASSERT_TRUE(app.click(QStringLiteral("Start Backup")));
    ASSERT_TRUE(statsRead(app, QStringLiteral("Backed up 4 out of 4\nRemaining: 0")));
    ASSERT_TRUE(app.find(QStringLiteral("Start Backup"), 60000)) << "the run did not end";
    const QMap<QString, QString> after = bucketObjects(peer, bucket);
    QStringList added;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            added << it.key();
        else
            EXPECT_EQ(before.value(it.key()), it.value()) << it.key().toStdString() << " was written again";
    }
    // The picture and its thumbnail, nothing else.
    QStringList plainAdded;
    for (const QByteArray &line :
        cli.run(QStringList { QStringLiteral("cryptdecode"), QStringLiteral("vault:") } + added)
            .out.split('\n')) {
        if (line.contains('\t'))
            plainAdded << QString::fromUtf8(line.mid(line.indexOf('\t') + 1)).trimmed();
    }
    plainAdded.sort();
    ASSERT_EQ(plainAdded.size(), 2) << plainAdded.join(u',').toStdString();
    EXPECT_TRUE(plainAdded[0].startsWith(QLatin1String(".thumb/"))) << plainAdded[0].toStdString();
    EXPECT_TRUE(plainAdded[1].startsWith(QLatin1String("Automatic upload/"))
        && plainAdded[1].endsWith(QLatin1String("/dog.jpg")))
        << plainAdded[1].toStdString();
    plain = cli.listPaths(QStringLiteral("vault:"));
    const QString dogPath = pathOf(plain, QStringLiteral("dog.jpg"));
    ASSERT_FALSE(dogPath.isEmpty()) << plain.join(u',').toStdString();
    EXPECT_EQ(cli.cat(QStringLiteral("vault:") + dogPath), dog);
}
