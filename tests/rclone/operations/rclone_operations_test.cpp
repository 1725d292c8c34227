// The operations against the real daemon, each checked with the rclone command line over the
// same configuration file.
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/operations/rclone_listing.h"
#include "rclone/operations/rclone_operations.h"
#include "rclone/daemon/rclone_private_folder.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone_test_remotes.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The fixed seed gives the same bytes on each run, so a failed comparison can be repeated. A new
// generator starts with each call and fills the array from the front, so a shorter array equals
// the beginning of a longer one.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(42).generate(bytes.begin(), bytes.end());
    return bytes;
}

// Takes a full rclone path such as files:docs/a.bin and gives the command line's JSON for that
// entry, from which the tests read ModTime, IsDir and Size.
QJsonObject cliItem(const QString &path)
{
    return daemonCli().stat(path);
}

class RcloneOperationsTest : public ::testing::Test
{
protected:
    // Both remotes are made once for the suite, so files left by one test are still there for the
    // next. Tests therefore keep to folder names of their own, and a test that counts what is
    // stored in the vault folder relies on no other test writing there.
    static void SetUpTestSuite()
    {
        filesFolder = makeFolderRemote(QStringLiteral("files"));
        vaultFolder = makeCryptRemote(QStringLiteral("vault"), QStringLiteral("correct horse"));
    }
    static inline QString filesFolder;
    static inline QString vaultFolder;
    RcloneBridge &bridge = getRcloneBridge();
};

} // namespace

TEST_F(RcloneOperationsTest, UploadedBytesArriveWithTheirModificationTime)
{
    const QByteArray content = randomBytes(70000);
    // The time is in seconds with a fraction: 1700000000.789 has to come back as 1700000000789
    // milliseconds, so a loss of the fraction on the way would show.
    rcloneUploadBytes(bridge, QStringLiteral("files"), content, QStringLiteral("docs/a.bin"), 1700000000.789,
        QStringLiteral("up-1"));
    EXPECT_EQ(daemonCli().cat(QStringLiteral("files:docs/a.bin")), content);
    const QDateTime modified = QDateTime::fromString(
        cliItem(QStringLiteral("files:docs/a.bin")).value("ModTime").toString(), Qt::ISODateWithMs);
    EXPECT_EQ(modified.toMSecsSinceEpoch(), 1700000000789LL);

    // Without a time the file keeps the time it was written.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    rcloneUploadBytes(bridge, QStringLiteral("files"), "now", QStringLiteral("docs/now.txt"), std::nullopt,
        QStringLiteral("up-2"));
    const QDateTime written = QDateTime::fromString(
        cliItem(QStringLiteral("files:docs/now.txt")).value("ModTime").toString(), Qt::ISODateWithMs);
    // Two seconds of slack keep the check from failing when the stored file time is a little
    // coarser than the clock read before the upload.
    EXPECT_GE(written.toMSecsSinceEpoch(), before - 2000);

    // The temporary files went with their folders.
    EXPECT_TRUE(
        QDir(RclonePrivateFolder::basePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Masking with the two read bits leaves an empty set only if neither the group nor other users
    // can read the folder that holds temporary content.
    EXPECT_EQ(
        QFileInfo(RclonePrivateFolder::basePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
        QFileDevice::Permissions());
}

TEST_F(RcloneOperationsTest, CryptRemoteKeepsContentAndNamesEncrypted)
{
    rcloneUploadBytes(bridge, QStringLiteral("vault"), "top secret", QStringLiteral("plans/secret.txt"),
        std::nullopt, QStringLiteral("up-3"));
    EXPECT_EQ(daemonCli().cat(QStringLiteral("vault:plans/secret.txt")), QByteArray("top secret"));
    // The folder under the crypt remote is listed by its plain path, so the names come back as
    // they are stored and not decrypted.
    const QStringList stored = daemonCli().listPaths(vaultFolder);
    // One upload into one folder leaves two entries, the folder and the file. The count is
    // asserted first because the loop below would pass on an empty list without checking anything.
    ASSERT_EQ(stored.size(), 2);
    for (const QString &path : stored)
        EXPECT_FALSE(path.contains(QLatin1String("secret")) || path.contains(QLatin1String("plans")))
            << path.toStdString();
    EXPECT_EQ(rcloneDownloadToBytes(bridge, QStringLiteral("vault"), QStringLiteral("plans/secret.txt"),
                  QStringLiteral("down-1")),
        QByteArray("top secret"));
}

TEST_F(RcloneOperationsTest, DownloadsIntoMemoryAndIntoAFile)
{
    const QByteArray content = randomBytes(300000);
    // Written straight into the folder behind the remote, so the download is tested without
    // depending on an upload.
    writeFile(filesFolder + QStringLiteral("/dl/big.bin"), content);

    // With an empty target the content itself is the future's result; result() waits for it.
    auto memory = rcloneDownloadFile(
        QStringLiteral("files"), QStringLiteral("dl/big.bin"), {}, QStringLiteral("down-2"));
    EXPECT_EQ(memory.result(), content);

    // The spaces in the file name check that the target path is taken as one whole.
    const QString target = makeTempDir(QStringLiteral("downloads")) + QStringLiteral("/copy of big.bin");
    auto toFile = rcloneDownloadFile(
        QStringLiteral("files"), QStringLiteral("dl/big.bin"), target, QStringLiteral("down-3"));
    toFile.waitForFinished();
    EXPECT_EQ(readFile(target), content);

    // The call itself returns a future even for a missing file; the error comes out when the
    // future is waited for.
    auto missing = rcloneDownloadFile(
        QStringLiteral("files"), QStringLiteral("dl/none.bin"), {}, QStringLiteral("down-4"));
    EXPECT_THROW(missing.waitForFinished(), RcloneError);
    // Checked after the failed download as well, so an error must not leave a temporary folder
    // behind.
    EXPECT_TRUE(
        QDir(RclonePrivateFolder::basePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(RcloneOperationsTest, FoldersAreMadeAndFilesAndFoldersRemoved)
{
    // The remote is given with its colon here and without it in the calls below. Neither made nor
    // made/inner exists yet, so one call has to create both levels.
    rcloneMkdir(bridge, QStringLiteral("files:"), QStringLiteral("made/inner"));
    EXPECT_TRUE(cliItem(QStringLiteral("files:made/inner")).value("IsDir").toBool());

    writeFile(filesFolder + QStringLiteral("/trash/one.txt"), "1");
    writeFile(filesFolder + QStringLiteral("/trash/deep/two.txt"), "2");
    rcloneDeleteFile(bridge, QStringLiteral("files"), QStringLiteral("trash/one.txt"));
    // Deleting one file leaves its neighbours alone: the folder deep and the file in it are still
    // listed.
    EXPECT_EQ(daemonCli().listPaths(QStringLiteral("files:trash")), (QStringList { "deep", "deep/two.txt" }));
    rclonePurge(bridge, QStringLiteral("files"), QStringLiteral("trash"));
    EXPECT_FALSE(QFileInfo::exists(filesFolder + QStringLiteral("/trash")));

    // The purge above has already removed trash, so this names a file that does not exist, and
    // deleting it is an error rather than a silent success.
    EXPECT_THROW(
        rcloneDeleteFile(bridge, QStringLiteral("files"), QStringLiteral("trash/none.txt")), RcloneError);
}

TEST_F(RcloneOperationsTest, ListingAndStatAgreeWithTheCommandLine)
{
    // The names b10 and b9 tell two orders apart: compared character by character b10 comes first,
    // compared by number b9 does. The contents differ in length so that sizes can be checked,
    // "nine" being 4 bytes.
    writeFile(filesFolder + QStringLiteral("/list/b10.txt"), "10");
    writeFile(filesFolder + QStringLiteral("/list/b9.txt"), "nine");
    writeFile(filesFolder + QStringLiteral("/list/.hidden"), "h");
    writeFile(filesFolder + QStringLiteral("/list/Sub/x.txt"), "x");

    auto sorted = listRcloneFolderSorted(QStringLiteral("list"), true, QStringLiteral("files"));
    QStringList keys;
    for (const RcloneListEntry &entry : sorted.result())
        keys.append(entry.key);
    // Comparing the whole list also shows that .hidden is left out and that x.txt inside Sub is
    // not listed, since the listing covers one level.
    EXPECT_EQ(keys, (QStringList { "list/Sub", "list/b9.txt", "list/b10.txt" }));

    for (const RcloneListEntry &entry : sorted.result()) {
        const QJsonObject item = cliItem(QStringLiteral("files:") + entry.key);
        EXPECT_EQ(entry.isFolder, item.value("IsDir").toBool());
        // Sizes are compared for files alone, as a folder has no byte count of its own.
        if (!entry.isFolder) {
            EXPECT_EQ(entry.size, item.value("Size").toInteger());
        }
    }

    const auto stat = rcloneStatFile(QStringLiteral("files"), QStringLiteral("list/b9.txt")).result();
    // Asserted rather than expected, because the lines below read through the optional and must
    // not run when it is empty.
    ASSERT_TRUE(stat.has_value());
    EXPECT_EQ(stat->size, 4);
    EXPECT_EQ(stat->parentKey, QString("list"));
    // A path that does not exist gives an empty optional, unlike deletion, which throws for it.
    EXPECT_FALSE(rcloneStatEntry(bridge, QStringLiteral("files"), QStringLiteral("list/none")).has_value());
}

TEST_F(RcloneOperationsTest, RemotesAreConfiguredDescribedAndRemoved)
{
    const QString folder = makeTempDir(QStringLiteral("cfg"));
    RcloneConfigOptions obscure;
    obscure.obscure = true;
    // The password goes in as plain text with obscuring requested, and password2 is passed as null
    // to check that a null parameter is dropped instead of stored.
    rcloneConfigCreate(bridge, QStringLiteral("made"), QStringLiteral("crypt"),
        QJsonObject { { QStringLiteral("remote"), folder },
            { QStringLiteral("password"), QStringLiteral("pw-plain") },
            { QStringLiteral("directory_name_encryption"), QStringLiteral("true") },
            { QStringLiteral("password2"), QJsonValue(QJsonValue::Null) } },
        obscure);
    const QJsonObject remotes = rcloneRemotesConfig(bridge);
    const QJsonObject made = remotes.value(QStringLiteral("made")).toObject();
    EXPECT_EQ(made.value("type").toString(), "crypt");
    EXPECT_NE(made.value("password").toString(), "pw-plain");
    EXPECT_FALSE(made.contains("password2")) << "a null parameter reached the configuration";

    const auto layout = findCryptLayout(remotes, QStringLiteral("made"));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->wrappedRemote, folder);
    EXPECT_TRUE(layout->directoryNamesEncrypted);
    EXPECT_FALSE(layout->cipherVersion2);
    // The remote named files is an alias, so it has no crypt layout to find.
    const auto wrapping = findCryptLayout(remotes, QStringLiteral("files"));
    EXPECT_FALSE(wrapping.has_value());

    RcloneConfigOptions update;
    update.update = true;
    // An update names just the parameter to change. The result is read with the command line,
    // which shows that it reached the configuration file.
    rcloneConfigCreate(bridge, QStringLiteral("made"), QStringLiteral("crypt"),
        QJsonObject { { QStringLiteral("filename_encryption"), QStringLiteral("off") } }, update);
    EXPECT_TRUE(daemonCli()
                    .run({ QStringLiteral("config"), QStringLiteral("show"), QStringLiteral("made") })
                    .out.contains("filename_encryption = off"));

    const QJsonObject features
        = rcloneFsInfo(bridge, QStringLiteral("files")).reply.value("Features").toObject();
    EXPECT_TRUE(features.value("About").toBool());

    rcloneConfigDelete(bridge, QStringLiteral("made"));
    EXPECT_FALSE(daemonCli().run({ QStringLiteral("listremotes") }).out.contains("made:"));
}

TEST_F(RcloneOperationsTest, StoppingByNameWithNothingRunningDoesNothing)
{
    // Finding no running transfer of that name counts as a normal outcome, so a caller may stop a
    // transfer that has already ended.
    EXPECT_NO_THROW(stopRcloneTransferByName(bridge, QStringLiteral("nothing.bin")));
}
