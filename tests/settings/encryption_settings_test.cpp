// The encryption section's operations against the real rclone daemon (and s3rver for an S3
// profile's app-made remotes), checked with the rclone command line over the daemon's file.
#include "settings/encryption_settings.h"

#include "profiles/endpoint_parser.h"
#include "rclone/remotes/managed_remotes.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/operations/rclone_operations.h"
#include "rclone/remotes/managed_remote_names.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone_test_remotes.h"
#include "settings_fixture.h"
#include "support/s3rver_peer.h"

#include <QDir>
#include <QJsonDocument>

using namespace halvane;
using namespace halvane::test;

namespace {

// Reads the daemon's configuration through the rclone command line, so the checks do not depend on
// the application's own view of it. Text that does not parse gives an empty object.
QJsonObject configDump()
{
    return QJsonDocument::fromJson(daemonCli().run({ QStringLiteral("config"), QStringLiteral("dump") }).out)
        .object();
}

class RcloneEncryptionTest : public ProfileStoreFixture
{
protected:
    // Plain and warning toasts share one list, the warnings marked by a prefix, so a test can
    // check their order and kind together.
    QStringList toasts;
    SettingsFeedback feedback()
    {
        SettingsFeedback f;
        // The callbacks capture the fixture, so a section that holds them must not outlive the
        // test.
        f.toast = [this](const QString &text, int) { toasts << text; };
        f.warningToast = [this](const QString &text, int) { toasts << QStringLiteral("warning: ") + text; };
        return f;
    }
};

} // namespace

// The change is checked in several places: the daemon's file, the toast, the selected profile,
// data written through the new remote, and fresh sections opened on both remotes.
TEST_F(RcloneEncryptionTest, EnablingMakesACheckedCryptRemoteAndSwitchesToIt)
{
    const QString folder
        = awaitFuture(runInRcloneWorker([] { return makeFolderRemote(QStringLiteral("vault")); }));
    const StorageProfile plain = newRcloneRemoteProfile(QStringLiteral("vault"), QStringLiteral("alias"));
    storeAndSelect(plain);

    EncryptionSettingsState section(controller, plain, feedback());
    awaitFuture(section.load());
    EXPECT_FALSE(section.encryptionEnabled());
    EXPECT_TRUE(section.editable());
    awaitFuture(section.enableE2ee(QStringLiteral("correct horse")));

    // The new remote is named by putting "crypt_" before the wrapped one's name, so "vault" gives
    // "crypt_vault".
    const QJsonObject crypt = configDump().value(QStringLiteral("crypt_vault")).toObject();
    EXPECT_EQ(crypt.value(QStringLiteral("type")).toString(), QStringLiteral("crypt"));
    EXPECT_EQ(crypt.value(QStringLiteral("remote")).toString(), QStringLiteral("vault:"));
    EXPECT_EQ(crypt.value(QStringLiteral("filename_encryption")).toString(), QStringLiteral("standard"));
    EXPECT_EQ(crypt.value(QStringLiteral("filename_encoding")).toString(), QStringLiteral("base64"));
    // Stored obscured, never as typed.
    EXPECT_NE(crypt.value(QStringLiteral("password")).toString(), QStringLiteral("correct horse"));
    // A missing password would also differ from the typed one, so the check above needs this one
    // beside it.
    EXPECT_FALSE(crypt.value(QStringLiteral("password")).toString().isEmpty());
    EXPECT_TRUE(section.encryptionEnabled() && section.filenameEncryptionEnabled() && !section.v2Enabled());
    EXPECT_EQ(toasts, QStringList { QStringLiteral("Crypt (crypt_vault) entry configured.") });
    // Stops the test here, because the next line reads through the optional.
    ASSERT_TRUE(state.current());
    EXPECT_EQ(state.current()->rcloneRemoteName, QStringLiteral("crypt_vault"));

    // What the application writes through the new remote reads back with rclone, and lands encrypted.
    awaitFuture(runInRcloneWorker([] {
        rcloneUploadBytes(getRcloneBridge(), QStringLiteral("crypt_vault"), "private notes",
            QStringLiteral("notes/today.txt"), std::nullopt, QStringLiteral("settings-test"));
    }));
    EXPECT_EQ(daemonCli().cat(QStringLiteral("crypt_vault:notes/today.txt")), QByteArray("private notes"));
    // The upload made a folder and a file in it, so the plain remote lists two encrypted paths.
    // The last one is read as the file below, which needs the folder to be listed first.
    const QStringList raw = daemonCli().listPaths(QStringLiteral("vault:"));
    ASSERT_EQ(raw.size(), 2);
    EXPECT_FALSE(raw.join(u' ').contains(QStringLiteral("notes")));
    EXPECT_NE(daemonCli().cat(QStringLiteral("vault:") + raw.last()), QByteArray("private notes"));

    // Both ends of the crypt remote read as encrypted and not editable here.
    EncryptionSettingsState wrapped(controller, plain);
    // A new section knows the remote's state only after load, which finds that crypt_vault now
    // wraps this profile's remote.
    awaitFuture(wrapped.load());
    EXPECT_FALSE(wrapped.editable());
    EXPECT_EQ(wrapped.encryptionSubtitle(), QStringLiteral("Crypt configuration pointing to: 'vault'"));
    EncryptionSettingsState own(controller, *state.current());
    awaitFuture(own.load());
    EXPECT_EQ(own.encryptionSubtitle(), QStringLiteral("Crypt configuration referenced from: 'crypt_vault'"));
    EXPECT_TRUE(own.filenameEncryptionEnabled());
}

TEST_F(RcloneEncryptionTest, ARefusedCryptRemoteIsReportedAndNothingSwitches)
{
    // rclone refuses a remote name with a slash, so "crypt_" and this name cannot be created.
    const StorageProfile odd = newRcloneRemoteProfile(QStringLiteral("odd/name"), QStringLiteral("alias"));
    storeAndSelect(odd);
    EncryptionSettingsState section(controller, odd, feedback());
    // The failure comes back through the future, and the section, the toasts, the current profile
    // and the daemon's file are as they were.
    EXPECT_ANY_THROW(awaitFuture(section.enableE2ee(QStringLiteral("pw"))));
    EXPECT_FALSE(section.encryptionEnabled());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(state.current(), odd);
    EXPECT_FALSE(configDump().contains(QStringLiteral("crypt_odd/name")));
}

TEST_F(RcloneEncryptionTest, NamesOffCryptRemotesShowFilenameEncryptionOff)
{
    awaitFuture(runInRcloneWorker([] {
        const QString folder = makeTempDir(QStringLiteral("names-off"));
        RcloneConfigOptions options;
        // Crypt expects an obscured password, so rclone is told to obscure the plain one given
        // here.
        options.obscure = true;
        rcloneConfigCreate(getRcloneBridge(), QStringLiteral("namesoff"), QStringLiteral("crypt"),
            QJsonObject { { QStringLiteral("remote"), folder },
                { QStringLiteral("password"), QStringLiteral("pw") },
                { QStringLiteral("filename_encryption"), QStringLiteral("off") },
                { QStringLiteral("directory_name_encryption"), QStringLiteral("true") } },
            options);
    }));
    EncryptionSettingsState section(
        controller, newRcloneRemoteProfile(QStringLiteral("namesoff"), QStringLiteral("crypt")));
    awaitFuture(section.load());
    EXPECT_TRUE(section.encryptionEnabled());
    // directory_name_encryption is "true" in this remote, so the answer has to come from
    // filename_encryption alone.
    EXPECT_FALSE(section.filenameEncryptionEnabled());
}

TEST_F(RcloneEncryptionTest, AnS3ProfileNeverKeepsAStaleUnencryptedRemote)
{
    S3rverPeer &peer = S3rverPeer::shared();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("e2ee"));
    StorageProfile plain(bucket, peer.accessKey(), peer.secretKey(), peer.endpoint());
    plain = parseEndpointIntoProfile(plain);
    storeAndSelect(plain);
    const ManagedRemoteNames names = managedRemoteNames(plain);
    // The plain remote is made first so that enabling has one to remove; otherwise the checks
    // after it would pass with nothing done.
    awaitFuture(ensureRcloneRemoteForProfileAsync(plain));
    ASSERT_TRUE(configDump().contains(names.plainView));

    EncryptionSettingsState section(controller, plain, feedback());
    awaitFuture(section.enableE2ee(QStringLiteral("pw")));
    // V2 is on, which rclone cannot read: the plain view goes and the user is told why.
    EXPECT_FALSE(configDump().contains(names.plainView));
    EXPECT_FALSE(configDump().contains(names.encryptedView));
    // One toast for the enabling and, after it, the warning about V2.
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_TRUE(
        toasts.last().startsWith(QStringLiteral("warning: This connection uses the V2 encryption format")));

    awaitFuture(section.disableV2Cipher());
    const QJsonObject dump = configDump();
    // With V2 off rclone can read the data, so the encrypted view is made. The key is still set,
    // so the plain view must not come back.
    EXPECT_TRUE(dump.contains(names.encryptedView));
    EXPECT_FALSE(dump.contains(names.plainView));
    // Both saves replaced the record in place instead of adding another.
    EXPECT_EQ(storedProfiles().size(), 1);
    EXPECT_EQ(storedProfiles().value(0), *state.current());
    EXPECT_EQ(state.current()->v2CipherEnabled, false);
}

TEST_F(RcloneEncryptionTest, EnablingIsOneSaveFromTheCurrentRecordThenTheRemotes)
{
    StorageProfile plain = s3Profile(QStringLiteral("one-save"));
    storeAndSelect(plain);
    EncryptionSettingsState section(controller, plain, feedback());
    QList<StorageProfile> refreshed;
    // Takes the place of the remote work: it notes the record it was given and finishes at once
    // with no text.
    section.setRemoteRefresh([&](const StorageProfile &profile) {
        refreshed << profile;
        return QtFuture::makeReadyFuture(std::optional<QString>());
    });
    // Another section of the same page changed the record after this one was made.
    awaitFuture(controller.saveProfileOption(
        *state.current(), ProfileChanges().set(&StorageProfile::md5VerificationEnabled, true)));

    // The section was built from a copy without MD5 verification. Saving that copy would lose the
    // option again, so the change has to start from the current record.
    awaitFuture(section.enableE2ee(QStringLiteral("pw")));
    ASSERT_EQ(storedProfiles().size(), 1);
    const StorageProfile stored = storedProfiles().value(0);
    EXPECT_EQ(stored.md5VerificationEnabled, true);
    EXPECT_TRUE(stored.encryptionKey.has_value());
    EXPECT_EQ(stored.v2CipherEnabled, true);
    EXPECT_EQ(stored.filepathEncryptionEnabled, true);
    // The remotes are remade once, last, for the record as stored.
    ASSERT_EQ(refreshed.size(), 1);
    EXPECT_EQ(refreshed.first(), stored);

    // Disabling starts from the current record too, so the MD5 option survives while the key goes.
    awaitFuture(section.disableE2ee());
    EXPECT_EQ(storedProfiles().value(0).md5VerificationEnabled, true);
    EXPECT_FALSE(storedProfiles().value(0).encryptionKey.has_value());
}
