// Runs inside a private D-Bus session with an unlocked gnome-keyring (with_secret_service.sh):
// the app's rclone configuration is kept in rclone's own encrypted form, its password in the
// keyring, and rclone itself still reads it; without the secure store it stays as before.
#include "core/settings/secure_backend.h"
#include "core/settings/secure_settings_store.h"
#include "core/settings/use_secure_storage_flag.h"
#include "profiles/endpoint_parser.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_config_encryption.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/remotes/remote_rename.h"
#include "support/test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

const QByteArray kSecret = "Halvane-profile-secret-6d1f0c";

StorageProfile s3Profile(const QString &bucket)
{
    return parseEndpointIntoProfile(StorageProfile(bucket, QStringLiteral("AKIDHALVANE42"),
        QString::fromLatin1(kSecret), QStringLiteral("http://127.0.0.1:9")));
}

// The files under the folder whose bytes hold the text.
QStringList filesHolding(const QString &folder, const QByteArray &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found.append(file.fileName());
    }
    return found;
}

// "name:" as listremotes prints it.
QByteArray remoteLine(QString remote)
{
    while (remote.endsWith(u':'))
        remote.chop(1);
    return remote.toUtf8() + ':';
}

ProcessResult listRemotes(const QString &config, const std::optional<QString> &password)
{
    QProcessEnvironment env;
    if (password)
        env.insert(QStringLiteral("RCLONE_CONFIG_PASS"), *password);
    return runProcess(QStringLiteral("rclone"),
        { QStringLiteral("--config"), config, QStringLiteral("--ask-password=false"),
            QStringLiteral("listremotes") },
        env);
}

class RcloneConfigEncryption : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setSecureBackend(nullptr); // the operating system's store: the keyring of the session
        setUseSecureStorageFlag(std::nullopt);
        ASSERT_TRUE(SecureSettingsStore::secureStorageSelfTest());
    }
    void TearDown() override
    {
        RcloneDaemon::instance().stop();
        setUseSecureStorageFlag(std::nullopt);
    }
    void useConfig(const QString &path, bool encrypt)
    {
        RcloneDaemon::instance().stop();
        RcloneDaemonSettings settings;
        settings.configPath = path;
        settings.encryptConfig = encrypt;
        RcloneDaemon::instance().setSettings(settings);
    }
};

} // namespace

TEST_F(RcloneConfigEncryption, NoProfileSecretLiesInTheHomeAndRcloneStillReadsTheRemotes)
{
    const QString config = makeTempDir(QStringLiteral("app")) + QStringLiteral("/rclone.conf");
    // A file of an earlier version, still plain, with a remote in it.
    writeFile(config, "[earlier]\ntype = alias\nremote = /tmp\n");
    useConfig(config, true);
    const QString remote
        = ensureRcloneRemoteForProfile(getRcloneBridge(), s3Profile(QStringLiteral("photos")));
    RcloneDaemon::instance().stop();

    EXPECT_EQ(filesHolding(QDir::homePath(), kSecret), QStringList()) << QDir::homePath().toStdString();
    EXPECT_EQ(filesHolding(QFileInfo(config).absolutePath(), kSecret), QStringList());
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(isEncryptedRcloneConfig(file.readAll()));
    EXPECT_EQ(QFileInfo(config).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // rclone with the keyring's password lists them; without it, nothing.
    const auto password
        = SecureSettingsStore().readSecureValue(QString::fromLatin1(kRcloneConfigPasswordKey));
    ASSERT_TRUE(password);
    const ProcessResult listed = listRemotes(config, password);
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(remoteLine(remote))) << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains("earlier:"));
    EXPECT_NE(listRemotes(config, std::nullopt).exitCode, 0);

    // The daemon started again reads and keeps it so.
    const RcloneRpcResult remotes = callRcloneRpc(getRcloneBridge(), QStringLiteral("config/listremotes"));
    EXPECT_TRUE(QJsonDocument(remotes.reply).toJson().contains(remoteLine(remote).chopped(1)));
    ensureRcloneRemoteForProfile(getRcloneBridge(), s3Profile(QStringLiteral("videos")));
    RcloneDaemon::instance().stop();
    EXPECT_EQ(filesHolding(QFileInfo(config).absolutePath(), kSecret), QStringList());

    // Renaming a remote edits the encrypted file and leaves it encrypted.
    EXPECT_EQ(
        renameRemoteInConfigFile(config, QStringLiteral("earlier"), QStringLiteral("renamed")), std::nullopt);
    const ProcessResult renamed = listRemotes(config, password);
    EXPECT_TRUE(renamed.out.contains("renamed:") && !renamed.out.contains("earlier:"))
        << renamed.out.toStdString();
    EXPECT_EQ(filesHolding(QFileInfo(config).absolutePath(), kSecret), QStringList());
}

TEST_F(RcloneConfigEncryption, WithoutTheSecureStoreTheFileStaysAsBefore)
{
    setUseSecureStorageFlag(false);
    const QString config = makeTempDir(QStringLiteral("fallback")) + QStringLiteral("/rclone.conf");
    useConfig(config, true);
    const QString remote
        = ensureRcloneRemoteForProfile(getRcloneBridge(), s3Profile(QStringLiteral("photos")));
    RcloneDaemon::instance().stop();
    EXPECT_EQ(filesHolding(QFileInfo(config).absolutePath(), kSecret), QStringList { config });
    const ProcessResult listed = listRemotes(config, std::nullopt);
    EXPECT_TRUE(listed.out.contains(remoteLine(remote))) << listed.err.toStdString();
}
