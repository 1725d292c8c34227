#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"

#include <QAbstractItemModel>
#include <QFuture>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvane {

// The data of one row of the remote folder tree.
struct FolderTreeNode
{
    // A root's entry has an empty key; a folder's key and filePath are its path in the remote.
    FileEntryPtr entry;
    std::optional<QString> remote;
    std::optional<QString> label; // roots only
    bool noFolders = false;
    bool loading = false;
    // The last listing of this node failed; shown on its row so it differs from an empty one.
    std::optional<QString> loadError;
};

// A text longer than 15 characters: its first 15 and "...".
QString shortenPickerText(const QString &text);
// The root row's label of a profile: bucket, key id and host; remote and type; or the account.
QString folderTreeRootLabel(const StorageProfile &profile);
// The rclone path of a node's folder under a remote root ("box:" + "photos/2024").
QString joinRemotePath(const QString &root, const QString &path);
// What goes under a row's title: the time and size, "no folders", or the listing failure.
QString folderTreeSubtitle(const FolderTreeNode &node);
// The profiles the picker offers, "local" remotes dropped.
QList<StorageProfile> folderTreeProfiles(const QList<StorageProfile> &saved, const QJsonObject &rcloneDump,
    const std::optional<StorageProfile> &current);

// How the tree reaches rclone; the defaults go through the bridge on its workers.
struct FolderTreeServices
{
    std::function<QFuture<QString>(const StorageProfile &)> ensureRemote;
    // (remote, directory) → the folders of it, dot names hidden.
    std::function<QFuture<QList<FileEntryPtr>>(const QString &, const QString &)> listFolders;
    static FolderTreeServices defaults();
};

// One tree per profile: the root row stands for the profile, its folders are listed when a node
// is first opened. Lives on the UI thread.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles { SubtitleRole = Qt::UserRole + 1, IsRootRole, LoadingRole, NoFoldersRole, ListedRole };

    explicit FolderTreeModel(
        FolderTreeServices services = FolderTreeServices::defaults(), QObject *parent = nullptr);
    ~FolderTreeModel() override;

    void setProfiles(const QList<StorageProfile> &profiles);
    const QList<StorageProfile> &profiles() const { return m_profiles; }
    bool hasRoots() const { return m_published; }

    // Lists the children of a node that has none yet (a second call on a listed node does nothing).
    QFuture<void> loadChildren(const QModelIndex &index);
    // Drops the children and lists again.
    QFuture<void> refresh(const QModelIndex &index);
    // Appends a folder made under the node.
    void appendFolder(const QModelIndex &index, const FileEntryPtr &folder);

    const FolderTreeNode *node(const QModelIndex &index) const;
    StorageProfile profileOf(const QModelIndex &index) const;
    // The remote of the node's profile, made first for S3 and hosted profiles.
    QFuture<QString> remoteOf(const QModelIndex &index) const;
    // The node's rclone path under that remote.
    static QString selectedRemotePath(const QString &remote, const FolderTreeNode &node);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Item;
    Item *itemOf(const QModelIndex &index) const;
    QModelIndex indexOf(Item *item) const;
    QFuture<void> list(Item *item);

    FolderTreeServices m_services;
    QList<StorageProfile> m_profiles;
    std::vector<std::unique_ptr<Item>> m_roots;
    bool m_published = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace halvane
