// The remote folder tree over real rclone remotes (alias remotes on temporary folders).
#include "shell/entryactions/folder_tree_model.h"
#include "shell/entryactions/ui/entry_actions_sheet.h"

#include "browser/browser_test_util.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/rclone_test_remotes.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "support/test_env.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace halvane;
using test::waitFor;

namespace {

// Host and port are set again after construction, so the label tests work on exactly these values
// and don't depend on how the constructor treats its host argument.
StorageProfile s3Profile(const QString &bucket, const QString &keyId, const QString &host, qint64 port)
{
    StorageProfile p(bucket, keyId, QStringLiteral("secret"), host);
    p.host = host;
    p.port = port;
    return p;
}

// An empty type stands for a remote whose type isn't known; the root label then says "No type".
StorageProfile rcloneProfile(const QString &remote, const std::optional<QString> &type)
{
    StorageProfile p;
    p.rcloneRemoteName = remote;
    p.rcloneRemoteType = type;
    return p;
}

// Collects the names in row order, so comparing the result with a list checks the model's sorting
// as well as its content. It asks for no listing itself; load the parent first.
QStringList childNames(const FolderTreeModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names.append(model.index(row, 0, parent).data().toString());
    return names;
}

TEST(FolderTreeLabels, ShortensBucketKeyAndHost)
{
    struct Case
    {
        StorageProfile profile;
        QString label;
    };
    // Names are cut after 15 characters: "bucket-name-16ch" has 16 and loses its last one to the
    // dots, "bucket-name-15c" just fits. The host line is cut after 14 characters, port included:
    // "minio.lan:9000" is exactly 14 and stays whole. Port 443 is left out, other ports are shown.
    const QList<Case> cases {
        { s3Profile(QStringLiteral("bucket-name-16ch"), QStringLiteral("AKIA"),
              QStringLiteral("s3.example.com"), 443),
            QStringLiteral("bucket-name-16c...\nAKIA\ns3.example.com") },
        { s3Profile(
              QStringLiteral("bucket-name-15c"), QStringLiteral("key"), QStringLiteral("minio.lan"), 9000),
            QStringLiteral("bucket-name-15c\nkey\nminio.lan:9000") },
        { s3Profile(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("storage.example.org"), 9000),
            QStringLiteral("b\nk\nstorage.exampl...") },
        { rcloneProfile(QStringLiteral("box"), std::nullopt), QStringLiteral("box\nNo type") },
        { rcloneProfile(QStringLiteral("a-very-long-remote"), QStringLiteral("drive")),
            QStringLiteral("a-very-long-rem...\ndrive") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(folderTreeRootLabel(c.profile), c.label);
}

// The node keeps the values of the earlier steps, so the test also fixes which state wins: a load
// error hides "no folders", and that hides time and size. The size uses steps of 1000, so 1500
// reads "1.50 KB".
TEST(FolderTreeLabels, SubtitleOfTimeSizeAndStates)
{
    FolderTreeNode node;
    node.entry = makeFileEntry();
    node.entry->updated_at = QDateTime(QDate(2024, 3, 9), QTime(12, 0));
    node.entry->file_size = 1500;
    EXPECT_EQ(folderTreeSubtitle(node), QStringLiteral("Mar 09 2024 \u00B7 1.50 KB"));
    node.noFolders = true;
    EXPECT_EQ(folderTreeSubtitle(node), QStringLiteral("no folders"));
    node.loadError = QStringLiteral("directory not found");
    EXPECT_EQ(folderTreeSubtitle(node), QStringLiteral("Listing failed: directory not found"));
}

class FolderTreeRcloneTest : public ::testing::Test
{
protected:
    // Runs once for the suite, and the remotes stay for all its tests. The files are chosen for
    // the folders they imply: "photos/.thumbs" is a hidden folder, "empty" has a file but no
    // subfolder, and "top.txt" lies in the root, where it must not show up as a folder.
    static void SetUpTestSuite()
    {
        folder = new QString(test::makeFolderRemote(QStringLiteral("box")));
        for (const char *path : { "photos/2024/a.jpg", "photos/2023/b.jpg", "photos/.thumbs/c.jpg",
                 "Docs/x.txt", "empty/.keep", "top.txt" })
            test::writeFile(*folder + QLatin1Char('/') + QLatin1String(path), "x");
        rcloneConfigCreate(getRcloneBridge(), QStringLiteral("disk"), QStringLiteral("local"), {});
        // The alias can be created although its target folder is never made, so the error appears
        // only when the remote is listed.
        rcloneConfigCreate(getRcloneBridge(), QStringLiteral("gone"), QStringLiteral("alias"),
            QJsonObject { { QStringLiteral("remote"), *folder + QStringLiteral("/missing") } });
    }
    // Static because the suite setup that fills it is static. The folder behind it is shared, so a
    // file written by one test is seen by those that run later.
    static inline QString *folder = nullptr;
};

TEST_F(FolderTreeRcloneTest, ListsFoldersLazilyAndGivesRclonePaths)
{
    const QList<StorageProfile> profiles
        = folderTreeProfiles({}, rcloneRemotesConfig(getRcloneBridge()), std::nullopt);
    QStringList remotes;
    for (const StorageProfile &p : profiles)
        remotes.append(p.rcloneRemoteName.value_or(QString()));
    // The remote "disk" of type local was configured too, but gets no root in the tree.
    EXPECT_EQ(remotes, (QStringList { QStringLiteral("box"), QStringLiteral("gone") }));

    FolderTreeModel model;
    model.setProfiles(profiles);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(root.data().toString(), QStringLiteral("box\nalias"));
    // The root has no path of its own, so only the remote name and the colon remain; deeper nodes
    // append their path, as in "box:photos/2024".
    EXPECT_EQ(FolderTreeModel::selectedRemotePath(QStringLiteral("box"), *model.node(root)),
        QStringLiteral("box:"));

    waitFor(model.loadChildren(root));
    EXPECT_EQ(childNames(model, root),
        (QStringList { QStringLiteral("Docs"), QStringLiteral("empty"), QStringLiteral("photos") }));
    // The index is used across several loads and a refresh of this node, so the model has to keep
    // the node and its row in place while it replaces the children.
    const QModelIndex photos = model.index(2, 0, root);
    waitFor(model.loadChildren(photos));
    // The hidden ".thumbs" is left out.
    EXPECT_EQ(childNames(model, photos), (QStringList { QStringLiteral("2023"), QStringLiteral("2024") }));
    EXPECT_EQ(
        FolderTreeModel::selectedRemotePath(QStringLiteral("box"), *model.node(model.index(1, 0, photos))),
        QStringLiteral("box:photos/2024"));

    // A second open of a listed folder lists nothing more.
    test::writeFile(*folder + QStringLiteral("/photos/2025/d.jpg"), "x");
    waitFor(model.loadChildren(photos));
    EXPECT_EQ(model.rowCount(photos), 2);
    // Unlike loadChildren(), refresh() lists a folder again even if it is already listed, and so
    // finds the folder added above.
    waitFor(model.refresh(photos));
    EXPECT_EQ(childNames(model, photos),
        (QStringList { QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2025") }));

    // The folder holds one file and no subfolder. Its listing succeeds with no rows, which the
    // subtitle has to tell apart from a folder not yet opened and from a failed listing.
    const QModelIndex empty = model.index(1, 0, root);
    waitFor(model.loadChildren(empty));
    EXPECT_EQ(model.rowCount(empty), 0);
    EXPECT_EQ(empty.data(FolderTreeModel::SubtitleRole).toString(), QStringLiteral("no folders"));
}

// The alias target doesn't exist, so the listing fails. Having no rows isn't enough to show that:
// the node must also not count as listed, as an empty folder would, and must have left the loading
// state, or it would look busy for good.
TEST_F(FolderTreeRcloneTest, FailedListingShowsOnTheNodeAndKeepsItUnlisted)
{
    FolderTreeModel model;
    model.setProfiles({ rcloneProfile(QStringLiteral("gone"), QStringLiteral("alias")) });
    const QModelIndex root = model.index(0, 0);
    waitFor(model.loadChildren(root));
    EXPECT_EQ(model.rowCount(root), 0);
    EXPECT_FALSE(root.data(FolderTreeModel::ListedRole).toBool());
    EXPECT_FALSE(root.data(FolderTreeModel::LoadingRole).toBool());
    EXPECT_TRUE(
        root.data(FolderTreeModel::SubtitleRole).toString().startsWith(QStringLiteral("Listing failed: ")))
        << root.data(FolderTreeModel::SubtitleRole).toString().toStdString();
}

TEST_F(FolderTreeRcloneTest, ShareFlagFollowsTheRemotesPublicLinkFeature)
{
    // A local folder has no public links; rclone says so in its features.
    const QJsonObject features = rcloneFsInfo(getRcloneBridge(), QStringLiteral("box"))
                                     .reply.value(QStringLiteral("Features"))
                                     .toObject();
    // A missing key would read as false through toBool() and let the comparison below pass without
    // proving anything.
    ASSERT_TRUE(features.contains(QStringLiteral("PublicLink")));
    EXPECT_EQ(waitFor(rcloneShareFlag(QStringLiteral("box"))),
        features.value(QStringLiteral("PublicLink")).toBool());
    // Asks a second time and checks the plain value, so a repeated call has to give the same
    // answer as the first.
    EXPECT_FALSE(waitFor(rcloneShareFlag(QStringLiteral("box"))));
}

} // namespace
