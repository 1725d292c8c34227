// Journey 4: a user turns end-to-end encryption on in the connection's settings (and V2 off, for
// rclone's own crypt), uploads a file, and rclone's crypt over the same bucket, made here from
// the password the user typed, reads the plaintext back; the bucket holds no plain name or
// content; the settings' "Rclone remote" names a crypt remote over the bucket, not a plain alias.
#include "journey_app.h"
#include "journey_steps.h"
#include "journey_steps_nav.h"

#include "core/resources/app_directories.h"
#include "support/aws_cli.h"
#include "support/rclone_cli.h"
#include "support/shared_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

bool switchOn(JourneyApp &app, const QString &name)
{
    auto *box = app.find<QAbstractButton>(name, 5000);
    return box && box->isChecked();
}

} // namespace

TEST(Journeys, EncryptionTurnedOnInTheSettingsIsRcloneCryptOverTheBucket)
{
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("crypt"));
    const QString password = QStringLiteral("journey of the crypt 4");
    const QByteArray plaintext = "Plain words that only the key holder reads.\n";
    const QString local = makeTempDir(QStringLiteral("local")) + QStringLiteral("/secret-notes.txt");
    writeFile(local, plaintext);

    JourneyApp app;
    ASSERT_TRUE(acknowledgeSecureStorageNotice(app));
    ASSERT_TRUE(connectS3FromFirstScreen(app, peer, bucket));

    // The connection's settings from the drawer: E2E on with the password, then V2 off.
    ASSERT_TRUE(app.click(QStringLiteral("Account settings")));
    ASSERT_TRUE(app.find(QStringLiteral("E2E encryption")));
    app.answerButton(QStringLiteral("Start"));
    app.answerText(QStringLiteral("Plaintext password"), password, QStringLiteral("Enable E2EE"));
    ASSERT_TRUE(app.click(QStringLiteral("E2E encryption")));
    ASSERT_TRUE(
        app.waitFor([&] { return app.answered() && switchOn(app, QStringLiteral("E2E encryption")); }));
    EXPECT_TRUE(switchOn(app, QStringLiteral("Filename encryption")));
    ASSERT_TRUE(switchOn(app, QStringLiteral("V2 cipher")));
    app.answerButton(QStringLiteral("Disable"));
    ASSERT_TRUE(app.click(QStringLiteral("V2 cipher")));
    ASSERT_TRUE(app.waitFor([&] { return app.answered() && !switchOn(app, QStringLiteral("V2 cipher")); }));

    // "Rclone remote" copies the name of the remote rclone reaches the connection through.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(app.click(QStringLiteral("Rclone remote")));
    QString remote;
    ASSERT_TRUE(app.waitFor([&] {
        remote = QApplication::clipboard()->text();
        return remote.endsWith(u':');
    })) << remote.toStdString();

    // Back to the listing, and an upload through the file dialog.
    ASSERT_TRUE(app.click(QStringLiteral("Back")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/"); }));
    ASSERT_TRUE(app.click(QStringLiteral("Upload or create file/folder")));
    app.answerFileDialog(local);
    ASSERT_TRUE(app.chooseMenuItem(QStringLiteral("Upload files")));
    ASSERT_TRUE(app.waitFor([&] { return app.answered(); }));
    QStringList keys;
    ASSERT_TRUE(app.waitFor(
        [&] {
            keys = awsAllKeys(peer, bucket);
            return keys.size() == 1;
        },
        60000))
        << keys.join(u',').toStdString();
    EXPECT_TRUE(waitForListing(app, { QStringLiteral("secret-notes.txt") }));

    // The bucket holds neither the name nor the words.
    EXPECT_FALSE(keys.first().contains(QStringLiteral("secret")));
    const QString stored = makeTempDir(QStringLiteral("stored")) + QStringLiteral("/object");
    ASSERT_EQ(runAws(peer,
                  { QStringLiteral("s3api"), QStringLiteral("get-object"), QStringLiteral("--bucket"), bucket,
                      QStringLiteral("--key"), keys.first(), stored })
                  .exitCode,
        0);
    EXPECT_FALSE(readFile(stored).contains("Plain words"));

    // rclone's crypt over the same bucket, from the password as typed and rclone's default salt.
    const QString config = makeTempDir(QStringLiteral("rclone")) + QStringLiteral("/rclone.conf");
    RcloneCli reference(config);
    writeFile(config,
        QStringLiteral("[bucket]\ntype = s3\nprovider = Other\naccess_key_id = %1\nsecret_access_key = %2\n"
                       "endpoint = %3\nregion = us-east-1\nforce_path_style = true\n\n"
                       "[plain]\ntype = crypt\nremote = bucket:%4\npassword = %5\nfilename_encryption = "
                       "standard\ndirectory_name_encryption = true\nfilename_encoding = base64\n")
            .arg(peer.accessKey(), peer.secretKey(), peer.endpoint(), bucket, reference.obscure(password))
            .toUtf8());
    EXPECT_EQ(
        reference.listPaths(QStringLiteral("plain:")), QStringList { QStringLiteral("secret-notes.txt") });
    EXPECT_EQ(reference.cat(QStringLiteral("plain:secret-notes.txt")), plaintext);

    // The remote the settings gave is a crypt over this bucket in the application's own rclone
    // configuration, and reads the same plaintext.
    RcloneCli own(appSupportFolder() + QStringLiteral("/rclone.conf"));
    const QJsonObject dump
        = QJsonDocument::fromJson(own.run({ QStringLiteral("config"), QStringLiteral("dump") }).out)
              .object()
              .value(remote.chopped(1))
              .toObject();
    EXPECT_EQ(dump.value(QStringLiteral("type")).toString(), QStringLiteral("crypt")) << remote.toStdString();
    EXPECT_TRUE(dump.value(QStringLiteral("remote")).toString().endsWith(u':' + bucket))
        << dump.value(QStringLiteral("remote")).toString().toStdString();
    EXPECT_EQ(own.cat(remote + QStringLiteral("secret-notes.txt")), plaintext);
}
