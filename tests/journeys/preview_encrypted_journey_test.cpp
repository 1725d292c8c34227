// Journey 5, encrypted: a video, a text and a picture that rclone's crypt remote wrote into the
// bucket are previewed once the user has set the same password on the connection. The video can
// only play (and seek) when the local proxy decrypts it; the text reads as rclone stored it, and
// what the preview saves rclone reads back.
#include "journey_app.h"
#include "journey_steps.h"
#include "journey_steps_preview.h"

#include "support/rclone_cli.h"
#include "support/shared_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

const QString kPassword = QStringLiteral("preview journey pw");

} // namespace

TEST(Journeys, AnEncryptedVideoPlaysThroughTheDecryptingProxy)
{
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("preview-crypt"));
    const QString dir = makeTempDir(QStringLiteral("fixtures"));
    const QByteArray text = "sealed notes\nread through crypt\n";
    writeFile(dir + QStringLiteral("/notes.txt"), text);
    writeFile(dir + QStringLiteral("/picture.png"), twoColourPng());
    makeTestClip(dir, 20);

    // rclone writes the objects (content and names encrypted) before the application starts.
    const QString configPath = makeTempDir(QStringLiteral("rclone")) + QStringLiteral("/rclone.conf");
    writeFile(configPath,
        QStringLiteral("[peer]\ntype = s3\nprovider = Other\naccess_key_id = %1\nsecret_access_key = %2\n"
                       "endpoint = %3\nregion = us-east-1\nforce_path_style = true\n")
            .arg(peer.accessKey(), peer.secretKey(), peer.endpoint())
            .toUtf8());
    const RcloneCli rclone(configPath);
    const QString remote = QStringLiteral(":crypt,remote='peer:%1',password='%2',filename_encoding=base64:")
                               .arg(bucket, rclone.obscure(kPassword));
    rclone.run({ QStringLiteral("copy"), dir, remote });
    const QStringList stored = rclone.listPaths(QStringLiteral("peer:") + bucket);
    ASSERT_EQ(stored.size(), 3);
    ASSERT_FALSE(stored.contains(QStringLiteral("clip.mp4"))) << "the names should be encrypted";

    JourneyApp app;
    ASSERT_TRUE(acknowledgeSecureStorageNotice(app));
    ASSERT_TRUE(connectS3FromFirstScreen(app, peer, bucket));
    ASSERT_TRUE(app.waitFor([&] { return app.listingNames().size() == 3; }));

    // The connection's settings: E2E encryption with rclone's password.
    ASSERT_TRUE(app.click(QStringLiteral("Account settings")));
    auto *e2ee = app.find<QAbstractButton>(QStringLiteral("E2E encryption"));
    ASSERT_TRUE(e2ee);
    app.answerButton(QStringLiteral("Start"));
    app.answerText(QStringLiteral("Plaintext password"), kPassword, QStringLiteral("Enable E2EE"));
    QTest::mouseClick(e2ee, Qt::LeftButton, Qt::NoModifier, e2ee->rect().center());
    ASSERT_TRUE(app.waitFor([&] { return app.answered(); }));
    ASSERT_TRUE(app.waitFor([&] { return e2ee->isChecked(); }));
    auto *names = app.find<QAbstractButton>(QStringLiteral("Filename encryption"));
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->isChecked());

    // V1, as the installed rclone reads it, so rclone can check what the preview saves.
    auto *v2 = app.find<QAbstractButton>(QStringLiteral("V2 cipher"));
    ASSERT_TRUE(v2);
    ASSERT_TRUE(app.waitFor([&] { return v2->isChecked(); }));
    app.answerButton(QStringLiteral("Disable"));
    QTest::mouseClick(v2, Qt::LeftButton, Qt::NoModifier, v2->rect().center());
    ASSERT_TRUE(app.waitFor([&] { return app.answered() && !v2->isChecked(); }));

    ASSERT_TRUE(app.click(QStringLiteral("Back")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }))
        << app.location().toStdString();
    const QStringList files { QStringLiteral("clip.mp4"), QStringLiteral("notes.txt"),
        QStringLiteral("picture.png") };
    ASSERT_TRUE(app.waitFor([&] {
        QStringList shown = app.listingNames();
        shown.sort();
        return shown == files;
    })) << app.listingNames().join(u',').toStdString();

    ASSERT_TRUE(app.clickRow(QStringLiteral("Entries"), QStringLiteral("clip.mp4")));
    auto *time = app.find<QLabel>(QStringLiteral("Position and duration"));
    ASSERT_TRUE(time) << app.location().toStdString();
    EXPECT_TRUE(app.waitFor([&] {
        const QString t = time->text();
        return t.endsWith(QLatin1String(" / 00:20")) && !t.startsWith(QLatin1String("00:00"));
    })) << time->text().toStdString();
    QWidget *video = app.find(QStringLiteral("Video"));
    ASSERT_TRUE(video);
    int lit = 0;
    EXPECT_TRUE(app.waitFor([&] {
        lit = litPoints(video);
        return lit > 100;
    })) << "the decrypted picture did not show: "
        << lit;

    // A seek is a new ranged request that the proxy maps onto the encrypted blocks; paused, the
    // position moves by the seek alone.
    const auto seconds = [&] { return time->text().section(u' ', 0, 0).section(u':', 1, 1).toInt(); };
    ASSERT_TRUE(app.click(QStringLiteral("Pause")));
    ASSERT_TRUE(app.find(QStringLiteral("Play")));
    const int before = seconds();
    ASSERT_TRUE(app.click(QStringLiteral("Forward 10 seconds")));
    EXPECT_TRUE(app.waitFor([&] { return seconds() >= before + 9; })) << time->text().toStdString();
    EXPECT_LE(seconds(), before + 11) << time->text().toStdString();

    // Right reaches the text, as rclone stored it.
    ASSERT_TRUE(pressKey(app, Qt::Key_Right));
    auto *editor = app.find<QTextEdit>(QStringLiteral("notes.txt"));
    ASSERT_TRUE(editor) << previewTitle(app).toStdString();
    EXPECT_TRUE(app.waitFor([&] { return editor->toPlainText() == QString::fromUtf8(text); }))
        << editor->toPlainText().toStdString();
    // Saved from the preview, encrypted: rclone's crypt remote reads the new text.
    ASSERT_TRUE(app.click(QStringLiteral("Edit")));
    ASSERT_TRUE(app.waitFor([&] { return !editor->isReadOnly() && editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("sealed again"));
    ASSERT_TRUE(app.click(QStringLiteral("Save")));
    const QByteArray saved = text + "sealed again";
    EXPECT_TRUE(app.waitFor([&] { return editor->isReadOnly(); })) << "the save did not end";
    QByteArray readBack;
    EXPECT_TRUE(app.waitFor([&] {
        readBack = rclone.run({ QStringLiteral("cat"), remote + QStringLiteral("notes.txt") }, true).out;
        return readBack == saved;
    })) << readBack.constData();

    // The arrow goes on to the picture, decrypted whole.
    ASSERT_TRUE(app.click(QStringLiteral("Next")));
    QWidget *image = app.find(QStringLiteral("Image"));
    ASSERT_TRUE(image) << previewTitle(app).toStdString();
    EXPECT_TRUE(showsTwoColourPicture(image));
    // Back (Alt+Left) leaves for the listing.
    ASSERT_TRUE(pressKey(app, Qt::Key_Left, Qt::AltModifier));
    EXPECT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }))
        << app.location().toStdString();
}
