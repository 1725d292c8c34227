// Encrypted names against rclone's own crypt remote over s3rver: what rclone writes lists here
// with the plain names `rclone lsf` gives, and the folders and renames made here read back there.
#include "browser/browser_controller.h"
#include "browser/file_index_model.h"
#include "browser_test_util.h"
#include "core/settings/preferences_store.h"
#include "crypto/encryption_config.h"
#include "support/rclone_cli.h"
#include "support/s3rver_peer.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvane;
using test::waitFor;

namespace {

// Both sides start from this one text: rclone gets it obscured, the profile gets the keys derived
// from it. If they differed, neither could read the other's names.
const QString kPassword = QStringLiteral("crypt pw");

// Gives each test a fresh bucket seen from two sides: through the rclone crypt remote, and through
// a profile with the matching keys. Tests write on one side and compare on the other.
class EncryptedNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &peer = test::S3rverPeer::shared();
        bucket = peer.createUniqueBucket(QStringLiteral("crypt"));
        configPath = dir.filePath(QStringLiteral("rclone.conf"));
        // The S3 side as a named remote: an endpoint inside a connection string would need quoting.
        test::writeFile(configPath,
            QStringLiteral("[peer]\ntype = s3\nprovider = Other\naccess_key_id = %1\nsecret_access_key = %2\n"
                           "endpoint = %3\nregion = us-east-1\nforce_path_style = true\n")
                .arg(peer.accessKey(), peer.secretKey(), peer.endpoint())
                .toUtf8());
        const test::RcloneCli rclone(configPath);
        // A crypt remote laid over the bucket of [peer]. It ends in a colon, so a path can simply
        // be appended, as in remote + "folder". The filename encoding is part of the agreement
        // too: with another one rclone would write names in a different form.
        remote = QStringLiteral(":crypt,remote='peer:%1',password='%2',filename_encoding=base64:")
                     .arg(bucket, rclone.obscure(kPassword));
        profile = test::peerProfile(peer.access(), bucket);
        // result() blocks until the keys are derived, so the profile is complete before a test
        // body starts.
        const EncryptionPasswordFields fields = encryptionPasswordFields(kPassword).result();
        profile.encryptionKey = fields.encryptionKey;
        profile.rcloneDerivedKey = fields.rcloneDerivedKey;
        profile.filepathEncryptionEnabled = true;
        profile.supportVersioning = false; // s3rver keeps no versions
    }
    test::RcloneCli rclone() const { return test::RcloneCli(configPath); }
    // `rclone lsf` of a folder of the crypt remote, sorted.
    QStringList lsf(const QString &folder = {}) const
    {
        // lsf ends folder names with "/", the same form namesOf() builds. Skipping empty parts
        // removes the piece after the last newline, and an empty folder gives an empty list.
        QStringList names = QString::fromUtf8(rclone().run({ QStringLiteral("lsf"), remote + folder }).out)
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        names.sort();
        return names;
    }
    static QStringList namesOf(const QList<std::shared_ptr<FileEntry>> &entries)
    {
        QStringList names;
        for (const auto &entry : entries)
            names.append(entry->displayName() + (entry->isFolder() ? QStringLiteral("/") : QString()));
        // Sorted like lsf(), so the two lists compare directly. Display order is therefore not
        // checked by these comparisons.
        names.sort();
        return names;
    }

    // Holds the rclone configuration and deletes it when destroyed, so it has to live as long as
    // rclone is being called.
    QTemporaryDir dir;
    QString bucket;
    QString configPath;
    QString remote;
    StorageProfile profile;
};

} // namespace

// Files written by rclone are read three ways: as the root listing, as the listing of a folder
// inside it, and through a search in the rebuilt index.
TEST_F(EncryptedNames, ListingsShowRclonesPlainNames)
{
    for (const char *path : { "plain name.txt", "folder/inner.pdf", "folder/sub/deep.txt" })
        rclone().run({ QStringLiteral("rcat"), remote + QLatin1String(path) });
    test::TestBrowser browser(profile);
    auto root = std::make_shared<RootPageSource>();
    waitFor(browser.controller.startBrowsing(root));
    ASSERT_FALSE(browser.controller.lastError()) << browser.controller.lastError()->shownText().toStdString();
    EXPECT_EQ(namesOf(root->visibleEntries), lsf());
    // Guards the comparison above, which would also pass if both lists were empty. Three files
    // give two root entries: "plain name.txt" and "folder/".
    ASSERT_EQ(namesOf(root->visibleEntries).size(), 2);

    FileEntryPtr folder;
    for (const auto &entry : std::as_const(root->visibleEntries))
        if (entry->isFolder())
            folder = entry;
    ASSERT_TRUE(folder);
    EXPECT_NE(folder->id, QStringLiteral("folder")); // the key stays encrypted
    auto inside = std::make_shared<FolderPageSource>(folder);
    waitFor(browser.controller.startBrowsing(inside));
    EXPECT_EQ(namesOf(inside->visibleEntries), lsf(QStringLiteral("folder")));
    // The file comes last because the folder "sub" sorts before it. filePath holds the decrypted
    // path from the root, although the entry was reached through an encrypted key.
    EXPECT_EQ(inside->visibleEntries.last()->filePath, QStringLiteral("folder/inner.pdf"));

    QTemporaryDir indexDir;
    FileIndexModel index(FileIndexModel::Services { &browser.operations, [this] { return profile; },
        PreferencesStore::open(indexDir.filePath(QStringLiteral("p.json"))), indexDir.path() });
    waitFor(index.rebuildFileIndex(false));
    ASSERT_FALSE(index.lastRebuildError());
    // "deep" is part of a name two folders down, so the search can only find it if the rebuild
    // went through the subfolders and stored plain names.
    const ListingPageQuery search = listingPageQuery(
        QStringLiteral("name"), QStringLiteral("asc"), 1, { { QStringLiteral("query"), QStringLiteral("deep") } });
    const QList<EntryRow> found = waitFor(index.database(profile)->queryEntries(1, false, search)).entries;
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().filePath, QStringLiteral("folder/sub/deep.txt"));
}

// The opposite direction: a folder made and a file renamed here must be readable by rclone.
TEST_F(EncryptedNames, NewFoldersAndRenamesReadBackThroughCrypt)
{
    rclone().run({ QStringLiteral("rcat"), remote + QStringLiteral("old name.txt") });
    test::TestBrowser browser(profile);
    auto root = std::make_shared<RootPageSource>();
    // Makes root the listing that edits are applied to. The last comparison relies on it, as root
    // is not loaded again after the changes.
    browser.controller.setActiveListing(root);
    waitFor(browser.controller.startBrowsing(root));
    ASSERT_EQ(root->visibleEntries.size(), 1);
    // Taken before the folder is made: folders sort first, so afterwards first() would no longer
    // be the file.
    const FileEntryPtr old = root->visibleEntries.first();

    // Has to be connected before the dialogs are submitted, or their messages would be missed. Any
    // toast fails the test at the end, with its text printed.
    QSignalSpy toasts(&browser.controller, &BrowserController::toastRequested);
    // A null entry means create; the call below passes the old entry and so renames it.
    const FileEntryPtr created
        = waitFor(browser.controller.submitNameDialog(profile, nullptr, QString(), QStringLiteral("made here")));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->displayName(), QStringLiteral("made here"));
    const FileEntryPtr renamed = waitFor(
        browser.controller.submitNameDialog(profile, old, QString(), QStringLiteral("new name.txt")));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(lsf(), (QStringList { QStringLiteral("made here/"), QStringLiteral("new name.txt") }));
    EXPECT_EQ(namesOf(root->visibleEntries), lsf());
    for (const auto &toast : toasts)
        ADD_FAILURE() << toast.first().toString().toStdString();
}
