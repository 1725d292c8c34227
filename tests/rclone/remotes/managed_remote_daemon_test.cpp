// App-made remotes against the real daemon and the local S3 peer, checked with the rclone
// command line over the daemon's configuration file.
#include "crypto/content_encryptor.h"
#include "crypto/key_material.h"
#include "crypto/name_cipher.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/managed_remote_names.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone_test_remotes.h"
#include "s3/peer_client.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"

#include <QDir>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Builds a profile for the local S3 peer. Host and port are split out of the endpoint address and
// SSL is turned off. The bucket is just named here, not created.
StorageProfile profileOn(const S3Peer &peer, const QString &bucket)
{
    const QUrl url(peer.endpoint());
    StorageProfile p(bucket, peer.accessKey(), peer.secretKey(), peer.endpoint());
    p.useSSL = false;
    p.port = url.port();
    p.host = url.host();
    return p;
}

// The bridge and the peer are shared by the tests, so remotes and buckets outlive the test that
// made them. Tests that store objects ask for a unique bucket.
class ManagedRemoteDaemonTest : public ::testing::Test
{
protected:
    RcloneBridge &bridge = getRcloneBridge();
    S3rverPeer &peer = S3rverPeer::shared();
};

} // namespace

TEST_F(ManagedRemoteDaemonTest, PlainProfileIsListedAndCopiedThroughItsRemotes)
{
    const QString bucket = peer.createUniqueBucket(QStringLiteral("plain"));
    const StorageProfile profile = profileOn(peer, bucket);
    // This client talks to the peer without rclone, so it can prepare objects and check results
    // independently of the remotes under test.
    const S3Client client = clientFor(peer.access());
    client.putObject(bucket, QStringLiteral("docs/a.txt"), "alpha");
    client.putObject(bucket, QStringLiteral("docs/sub/b.txt"), "beta");

    const QString root = ensureRcloneRemoteForProfile(bridge, profile);
    const ManagedRemoteNames names = managedRemoteNames(profile);
    // The returned root ends in a colon, so a path can be appended to it directly, as in root +
    // "docs".
    EXPECT_EQ(root, names.plainView + u':');

    // The parameters read back as stored, the unset region left out rather than "<nil>".
    const QJsonObject dump = rcloneRemotesConfig(bridge);
    const QJsonObject storage = dump.value(names.storage).toObject();
    // The whole object is compared, so an extra parameter fails the test as much as a missing one.
    // The numeric options are stored as text.
    EXPECT_EQ(storage,
        QJsonDocument::fromJson(
            QStringLiteral(R"({"type": "s3", "access_key_id": "%1", "secret_access_key": "%2",
            "endpoint": "%3", "no_check_bucket": "true", "provider": "Other", "x_managed_by": "Halvane",
            "upload_cutoff": "220.20M", "chunk_size": "10.49M", "upload_concurrency": "5", "transfers": "4"})")
                .arg(peer.accessKey(), peer.secretKey(), peer.endpoint())
                .toUtf8())
            .object());
    // The view is an alias to the storage remote with the bucket appended, which makes the
    // bucket's content the root of the view.
    EXPECT_EQ(dump.value(names.plainView).toObject(),
        QJsonDocument::fromJson(
            QStringLiteral(R"({"type": "alias", "remote": "%1:%2", "x_managed_by": "Halvane"})")
                .arg(names.storage, bucket)
                .toUtf8())
            .object());
    EXPECT_FALSE(QJsonDocument(dump).toJson().contains("<nil>"));

    const RcloneCli cli = daemonCli();
    // Two objects were stored, but four entries are listed: docs and docs/sub exist just as
    // prefixes of the object keys.
    EXPECT_EQ(cli.listPaths(root), (QStringList { "docs", "docs/a.txt", "docs/sub", "docs/sub/b.txt" }));
    const QString local = makeTempDir(QStringLiteral("copied"));
    // Copying a folder copies its content, so b.txt arrives under local/sub and not under
    // local/docs/sub.
    cli.run({ QStringLiteral("copy"), root + QStringLiteral("docs"), local });
    EXPECT_EQ(readFile(local + QStringLiteral("/sub/b.txt")), QByteArray("beta"));

    // And the other way: a file copied in through the view lands in the bucket.
    writeFile(local + QStringLiteral("/up.txt"), "upward");
    cli.run(
        { QStringLiteral("copyto"), local + QStringLiteral("/up.txt"), root + QStringLiteral("in/up.txt") });
    EXPECT_EQ(client.getObject(bucket, QStringLiteral("in/up.txt")), QByteArray("upward"));

    // Making them again replaces them; a changed option reaches the storage remote.
    StorageProfile tuned = profile;
    // With multipart uploads off the cutoff rises to 5G and chunk_size disappears. Its absence
    // shows that the old parameters were replaced and not merged with the new ones.
    tuned.multipartUploadEnabled = false;
    ensureRcloneRemoteForProfile(bridge, tuned);
    const QJsonObject retuned = rcloneRemotesConfig(bridge).value(names.storage).toObject();
    EXPECT_EQ(retuned.value("upload_cutoff"), QStringLiteral("5G"));
    EXPECT_FALSE(retuned.contains(QStringLiteral("chunk_size")));

    // Asked again with the same settings (each sync run asks), the remote stands as it is: made
    // anew, it would be without its endpoint for a moment while another operation goes through it.
    // A key set since shows that it was not made again.
    RcloneConfigOptions update;
    update.update = true;
    rcloneConfigCreate(
        bridge, names.storage, QStringLiteral("s3"), QJsonObject { { "acl", "private" } }, update);
    // Making the remote anew would drop acl, just as chunk_size was dropped above, so finding it
    // afterwards proves that the remote was left alone.
    ensureRcloneRemoteForProfile(bridge, tuned);
    EXPECT_EQ(
        rcloneRemotesConfig(bridge).value(names.storage).toObject().value("acl"), QStringLiteral("private"));
    // Removed behind its back, it is made again.
    rcloneConfigDelete(bridge, names.plainView);
    EXPECT_EQ(ensureRcloneRemoteForProfile(bridge, tuned), names.plainView + u':');
    EXPECT_TRUE(rcloneRemotesConfig(bridge).contains(names.plainView));
}

// The object is encrypted and uploaded without rclone, then listed and read through rclone's crypt
// remote. It passes only if key derivation, name encryption and content format all agree with
// rclone's.
TEST_F(ManagedRemoteDaemonTest, ObjectsEncryptedByUsReadBackThroughTheCryptView)
{
    const QString bucket = peer.createUniqueBucket(QStringLiteral("crypt"));
    const QString password = QStringLiteral("correct horse ☃");
    StorageProfile profile = profileOn(peer, bucket);
    // The profile holds the password as Base64 of its UTF-8 bytes. The character outside ASCII
    // would expose a conversion that loses such bytes.
    profile.encryptionKey = QString::fromLatin1(password.toUtf8().toBase64());
    profile.filepathEncryptionEnabled = true;

    const QByteArray material = deriveRcloneKeyMaterial(password.toUtf8());
    // The key material is one run of bytes: the data key first, then the name key, then the name
    // tweak. Each offset is the sum of the sizes before it.
    const QByteArray nameKeyBytes = material.mid(kDataKeySize, kNameKeySize);
    const QByteArray tweak = material.mid(kDataKeySize + kNameKeySize, kNameTweakSize);
    // rclone's crypt format works in blocks of 64 KiB, so 200000 bytes make three full blocks and
    // a last one of 3392 bytes, which covers both kinds.
    QByteArray plain(200000, Qt::Uninitialized);
    // The pattern repeats after 251 bytes, which does not divide the block size, so blocks differ
    // and a swapped one would be noticed.
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 31 % 251);
    ContentEncryptor encryptor = ContentEncryptor::create(false, contentDataKey(material));
    QByteArray object = encryptor.push(plain);
    // Has to follow the last push and come before the upload, since it completes the object in the
    // same array.
    encryptor.finish(object);
    const QString key = encryptPath(QStringLiteral("albums/2024/sea.raw"), nameKeyBytes, tweak);
    clientFor(peer.access()).putObject(bucket, key, object);

    const QString root = ensureRcloneRemoteForProfile(bridge, profile);
    EXPECT_EQ(root, managedRemoteNames(profile).encryptedView + u':');
    const QJsonObject view
        = rcloneRemotesConfig(bridge).value(managedRemoteNames(profile).encryptedView).toObject();
    EXPECT_EQ(view.value("type"), QStringLiteral("crypt"));
    EXPECT_NE(view.value("password").toString(), password); // stored obscured

    const RcloneCli cli = daemonCli();
    EXPECT_EQ(cli.listPaths(root), (QStringList { "albums", "albums/2024", "albums/2024/sea.raw" }));
    EXPECT_EQ(cli.cat(root + QStringLiteral("albums/2024/sea.raw")), plain);
}

TEST_F(ManagedRemoteDaemonTest, ProfilesRcloneWouldMisreadGetNoRemotes)
{
    StorageProfile profile = profileOn(peer, QStringLiteral("never-made"));
    profile.encryptionKey = QString::fromLatin1(QByteArray("pw").toBase64());
    profile.filepathEncryptionEnabled = true;
    // A profile with a password and encrypted paths gets a crypt view in the test above; this flag
    // is what makes it one to refuse.
    profile.v2CipherEnabled = true;
    try {
        ensureRcloneRemoteForProfile(bridge, profile);
        FAIL() << "a V2 profile got rclone remotes";
    } catch (const RcloneError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("V2"))) << error.message().toStdString();
    }
    // The refusal has to come before anything is written, so not even the storage remote may be
    // left.
    EXPECT_FALSE(rcloneRemotesConfig(bridge).contains(managedRemoteNames(profile).storage));
}

TEST_F(ManagedRemoteDaemonTest, BulkRemovalCountsAndKeepsTheUsersRemotes)
{
    makeFolderRemote(QStringLiteral("users-own"));
    // A remote of the user that carries the mark in capitals counts as ours, another text does not.
    rcloneConfigCreate(bridge, QStringLiteral("marked-upper"), QStringLiteral("alias"),
        QJsonObject { { "remote", "/tmp" }, { "x_managed_by", "HALVANE" } });
    rcloneConfigCreate(bridge, QStringLiteral("marked-other"), QStringLiteral("alias"),
        QJsonObject { { "remote", "/tmp" }, { "x_managed_by", "someone" } });
    // Clears what earlier tests left behind, so that the count below is exact. It also removes
    // marked-upper, which is why that remote is made again further down.
    deleteManagedRcloneRemotes(bridge);

    const StorageProfile first = profileOn(peer, QStringLiteral("first"));
    StorageProfile second = profileOn(peer, QStringLiteral("second"));
    second.encryptionKey = QString::fromLatin1(QByteArray("pw").toBase64());
    second.filepathEncryptionEnabled = true;
    ensureRcloneRemoteForProfile(bridge, first);
    ensureRcloneRemoteForProfile(bridge, second);
    rcloneConfigCreate(bridge, QStringLiteral("marked-upper"), QStringLiteral("alias"),
        QJsonObject { { "remote", "/tmp" }, { "x_managed_by", "HALVANE" } });

    // Each profile brings a storage remote and a view, and marked-upper is the fifth. users-own
    // and marked-other must not be counted.
    const int deleted = deleteManagedRcloneRemotes(bridge);
    EXPECT_EQ(deleted, 5); // two storage remotes, two views, the marked one
    EXPECT_EQ(managedRemotesCleanupNotice(deleted), QStringLiteral("Cleaned up 5 entries"));
    const QJsonObject left = rcloneRemotesConfig(bridge);
    EXPECT_TRUE(left.contains(QStringLiteral("users-own")));
    EXPECT_TRUE(left.contains(QStringLiteral("marked-other")));
    // Checks the remaining remotes one by one with the app's own test for managed remotes, so one
    // that was missed is reported by name.
    for (auto it = left.begin(); it != left.end(); ++it)
        EXPECT_FALSE(isAppManagedRemote(it.value().toObject())) << it.key().toStdString();
    // A second run finds nothing to remove and returns 0, for which the notice has a wording of
    // its own.
    EXPECT_EQ(deleteManagedRcloneRemotes(bridge), 0);
    EXPECT_EQ(managedRemotesCleanupNotice(0), QStringLiteral("No entries to cleanup"));
}
