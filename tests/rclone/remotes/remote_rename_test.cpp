// Renaming an rclone remote in the daemon's configuration file, and the stored profiles with it.
#include "core/settings/in_memory_secure_backend.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_store.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/remotes/remote_rename.h"
#include "rclone_test_remotes.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// The second section is a trap for a plain search and replace: its name starts with "work", and
// its value is the very text "[work]". The CRLF line ends have to survive as well.
const QByteArray kConfig = "[work]\r\ntype = alias\r\nremote = /srv/work\r\n\r\n"
                           "[work2]\r\ntype = alias\r\nremote = [work]\r\n";

// The owner-only rights are set after writing, so that a rename that rebuilds the file with
// default rights is noticed.
QString configFile(const QByteArray &content)
{
    const QString path = makeTempDir(QStringLiteral("rename")) + QStringLiteral("/rclone.conf");
    writeFile(path, content);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace

TEST(RemoteRename, OnlyTheSectionHeaderChanges)
{
    const QString path = configFile(kConfig);
    EXPECT_EQ(renameRemoteInConfigFile(path, QStringLiteral("work"), QStringLiteral("office")), std::nullopt);
    // Only the first header differs from kConfig. The name "work2", the value "[work]" and the
    // line ends are byte for byte the same.
    EXPECT_EQ(readFile(path),
        QByteArray("[office]\r\ntype = alias\r\nremote = /srv/work\r\n\r\n[work2]\r\ntype = alias\r\nremote "
                   "= [work]\r\n"));
    // The file can hold secrets, so the rename must not open it to group or others.
    EXPECT_EQ(
        QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
}

TEST(RemoteRename, RefusalsLeaveTheFileAsItWas)
{
    // The messages are compared by their beginning, since the one for a bad name goes on after
    // "may hold only".
    const struct
    {
        const char *oldName;
        const char *newName;
        const char *message;
    } cases[] = {
        { "missing", "other", "Couldn't find section: [missing] in the config file." },
        { "work", "work2", "Failed to edit Rclone name. A remote named \"work2\" exists already" },
        { "work", "bad:name", "Failed to edit Rclone name. A remote name may hold only" },
        { "work", " ", "Failed to edit Rclone name. A remote name may hold only" },
        { "work", "-dash", "Failed to edit Rclone name. A remote name may hold only" },
    };
    for (const auto &c : cases) {
        // A new file for each case, so that damage done by one refusal cannot show up in the next.
        const QString path = configFile(kConfig);
        const std::optional<QString> failure
            = renameRemoteInConfigFile(path, QString::fromUtf8(c.oldName), QString::fromUtf8(c.newName));
        ASSERT_TRUE(failure) << c.newName;
        EXPECT_TRUE(failure->startsWith(QString::fromUtf8(c.message))) << failure->toStdString();
        EXPECT_EQ(readFile(path), kConfig) << c.newName;
    }

    // The bytes ff fe are not valid UTF-8. Decoding them and writing the text back would put
    // replacement characters in a value that has nothing to do with the rename, so the file is
    // refused whole.
    const QString notUtf8 = configFile("[work]\ntype = alias\nremote = \xff\xfe\n");
    EXPECT_TRUE(
        renameRemoteInConfigFile(notUtf8, "work", "office")->startsWith("Failed to edit Rclone name. "));
    EXPECT_EQ(readFile(notUtf8), QByteArray("[work]\ntype = alias\nremote = \xff\xfe\n"));

    EXPECT_EQ(renameRemoteInConfigFile(QStringLiteral("/nonexistent/rclone.conf"), "work", "office"),
        QStringLiteral("Failed to open Rclone config file: /nonexistent/rclone.conf"));

    // Another holder of the lock: the rename gives up at once.
    const QString locked = configFile(kConfig);
    // A flock lock belongs to the open file, not to the process, so this descriptor blocks the
    // rename's own one even inside the same program. A read-only descriptor is enough to take it.
    const int fd = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The lock is released only after this call returns, on this same thread. A rename that waited
    // for the lock would hang here for good.
    EXPECT_TRUE(
        renameRemoteInConfigFile(locked, "work", "office")->startsWith("Failed to edit Rclone name. "));
    ::close(fd);
    EXPECT_EQ(readFile(locked), kConfig);
}

TEST(RemoteRename, TheDaemonSeesTheNewName)
{
    makeFolderRemote(QStringLiteral("ren-old"));
    // The daemon's own file is changed behind its back. The query that follows shows the new name
    // through the running daemon, with no restart in between.
    EXPECT_EQ(renameRemoteInConfigFile(rcloneConfigFilePath(), "ren-old", "ren-new"), std::nullopt);
    const QJsonObject remotes = rcloneRemotesConfig(getRcloneBridge());
    EXPECT_TRUE(remotes.contains(QStringLiteral("ren-new")));
    EXPECT_FALSE(remotes.contains(QStringLiteral("ren-old")));
}

TEST(RemoteRename, StoredProfilesFollowTheRename)
{
    // The test keeps its own pointer to the backend that the store writes to, so it can look at
    // the raw values and tell "nothing written" from "an empty list written".
    auto backend = std::make_shared<InMemorySecureBackend>();
    setSecureBackend(backend);
    const ProfileStore store;
    const StorageProfile old = newRcloneRemoteProfile(QStringLiteral("photos"), QStringLiteral("drive"));

    // Without a stored list nothing is written.
    EXPECT_ANY_THROW(renameStoredRcloneProfile(store, old, "photos", "pictures", true));
    EXPECT_TRUE(backend->values().isEmpty());

    store.saveAndSelectProfile(old);
    // This changes the stored list only; the configuration file is not touched, which is why a
    // remote named "pictures" is created for the next step.
    const StorageProfile renamed = renameStoredRcloneProfile(store, old, "photos", "pictures", true);
    EXPECT_EQ(renamed.rcloneRemoteName, QStringLiteral("pictures"));
    const ProfileStore::Selection selection = store.loadSelection();
    ASSERT_EQ(selection.profiles.size(), 1);
    EXPECT_EQ(selection.profiles.first().rcloneRemoteName, QStringLiteral("pictures"));
    ASSERT_TRUE(selection.current);
    // The selection has to lead to the renamed profile, with the same id as the one returned; a
    // selection left on the old profile would not match.
    EXPECT_EQ(profileId(*selection.current), profileId(renamed));

    // The whole dialog step on a worker: file first, then the list.
    makeFolderRemote(QStringLiteral("pictures"));
    QFuture<RcloneRemoteRenameResult> done = renameRcloneRemote(renamed, QStringLiteral("images"), true);
    // qWaitFor keeps the event loop running while it waits, so work that the worker hands back to
    // this thread can finish. A plain blocking wait could stall it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
    EXPECT_EQ(done.result().failure, std::nullopt);
    EXPECT_EQ(store.loadSelection().current->rcloneRemoteName, QStringLiteral("images"));
    EXPECT_TRUE(rcloneRemotesConfig(getRcloneBridge()).contains(QStringLiteral("images")));

    // A name with a colon is refused at the file step. The stored list still says "images"
    // afterwards, so a failed file rename stops before the list is written.
    QFuture<RcloneRemoteRenameResult> refused
        = renameRcloneRemote(*store.loadSelection().current, "nope:", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.isFinished(); }, 10000));
    EXPECT_TRUE(refused.result().failure);
    EXPECT_EQ(store.loadSelection().current->rcloneRemoteName, QStringLiteral("images"));
}

// With no profile list stored, renaming the file is the whole rename: it reports success (the
// dialog closes) and writes no list.
TEST(RemoteRename, WithoutAStoredListTheFileRenameIsTheOutcome)
{
    auto backend = std::make_shared<InMemorySecureBackend>();
    setSecureBackend(backend);
    makeFolderRemote(QStringLiteral("lone-old"));
    const StorageProfile old = newRcloneRemoteProfile(QStringLiteral("lone-old"), QStringLiteral("alias"));
    QFuture<RcloneRemoteRenameResult> done = renameRcloneRemote(old, QStringLiteral("lone-new"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
    // Checked before result() is called, since a canceled future may have no result to give.
    ASSERT_FALSE(done.isCanceled());
    EXPECT_EQ(done.result().failure, std::nullopt);
    // renameStoredRcloneProfile throws when no list is stored, as the test above shows. The whole
    // step treats that case as success and still returns the profile under its new name.
    ASSERT_TRUE(done.result().renamed);
    EXPECT_EQ(done.result().renamed->rcloneRemoteName, QStringLiteral("lone-new"));
    const QJsonObject remotes = rcloneRemotesConfig(getRcloneBridge());
    EXPECT_TRUE(remotes.contains(QStringLiteral("lone-new")));
    EXPECT_FALSE(remotes.contains(QStringLiteral("lone-old")));
    EXPECT_TRUE(backend->values().isEmpty());
}
