/*
 * Serves a lazily filled tree of remote folders to Qt views, with one root row per storage
 * profile. Opening a row goes through loadChildren to list, which first resolves the profile's
 * rclone remote, then asks the injected services for the folders, and inserts them sorted when the
 * reply arrives. Each model index carries a raw pointer to its item, so rows change only between
 * the begin and end calls of the model. Replies come back asynchronously and check a shared alive
 * flag and a persistent index before they touch an item. The free functions build the labels,
 * subtitles and remote paths.
 */
#include "shell/entryactions/folder_tree_model.h"

#include "core/util/when_finished.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_list.h"
#include "rclone/operations/rclone_listing.h"
#include "rclone/remotes/managed_remotes.h"
#include "rclone/remotes/rclone_remote_root.h"
#include "shell/format_byte_size.h"

#include <QLocale>
#include <QPromise>

#include <algorithm>

namespace halvane {

QString shortenPickerText(const QString &text)
{
    return text.size() > 15 ? text.left(15) + QStringLiteral("...") : text;
}

// The cases are tried in order: a managed account wins over an rclone remote, and the S3 form is
// what remains. A missing port counts as 443, and 443 is left out of the label.
QString folderTreeRootLabel(const StorageProfile &profile)
{
    if (profile.managedUserId && !profile.managedUserId->isEmpty())
        return QStringLiteral("Halvane account\n") + profile.managedUserEmail.value_or(QString());
    if (profile.rcloneRemoteName && !profile.rcloneRemoteName->isEmpty()) {
        const QString type = profile.rcloneRemoteType.value_or(QString());
        return shortenPickerText(*profile.rcloneRemoteName) + QLatin1Char('\n')
            + (type.isEmpty() ? QStringLiteral("No type") : type);
    }
    const QString host = profile.host.value_or(QString());
    // The leading newline is part of the text that gets shortened, so it uses one of the 15
    // characters: "s3.example.com" has 14 and just fits.
    const QString hostPart = profile.port.value_or(443) == 443
        ? QStringLiteral("\n") + host
        : QStringLiteral("\n") + host + QLatin1Char(':') + QString::number(profile.port.value_or(443));
    return shortenPickerText(profile.bucketName) + QLatin1Char('\n') + shortenPickerText(profile.keyId)
        + shortenPickerText(hostPart);
}

// A separator is added only when the root doesn't already end in one: "box:" and "photos" give
// "box:photos", while "box:media" and "photos" give "box:media/photos".
QString joinRemotePath(const QString &root, const QString &path)
{
    if (root.endsWith(QLatin1Char(':')) || root.endsWith(QLatin1Char('/')))
        return root + path;
    return root + QLatin1Char('/') + path;
}

// A failure is tested before the empty state, and both hide the date and size. The node must have
// an entry, as it is dereferenced without a check.
QString folderTreeSubtitle(const FolderTreeNode &node)
{
    if (node.loadError)
        return QStringLiteral("Listing failed: ") + *node.loadError;
    if (node.noFolders)
        return QStringLiteral("no folders");
    QString text;
    if (node.entry->updated_at && node.entry->updated_at->isValid())
        text = QLocale(QLocale::English, QLocale::UnitedStates)
                   .toString(node.entry->updated_at->toLocalTime(), QStringLiteral("MMM dd yyyy"));
    if (node.entry->file_size) {
        if (!text.isEmpty())
            text += QStringLiteral(" \u00B7 ");
        text += formatByteSize(*node.entry->file_size);
    }
    return text;
}

QList<StorageProfile> folderTreeProfiles(const QList<StorageProfile> &saved, const QJsonObject &rcloneDump,
    const std::optional<StorageProfile> &current)
{
    QList<StorageProfile> profiles = listPickerProfiles(saved, rcloneDump, current);
    // A profile without an rclone type stays, because an unset optional never equals a string.
    profiles.removeIf([](const StorageProfile &p) { return p.rcloneRemoteType == QStringLiteral("local"); });
    return profiles;
}

FolderTreeServices FolderTreeServices::defaults()
{
    FolderTreeServices services;
    services.ensureRemote
        = [](const StorageProfile &profile) { return ensureRcloneRemoteForProfileAsync(profile); };
    // The item's key becomes both id and filePath, and list later passes filePath back as the
    // directory to list, which is how deeper levels are reached. No size is set here, so these
    // rows have only a date to show.
    services.listFolders = [](const QString &remote, const QString &directory) {
        return listRcloneDirectory(true, remote, directory).then([](const RcloneDirectoryListing &listing) {
            QList<FileEntryPtr> folders;
            for (const RcloneListEntry &item : listing.folderEntries) {
                auto entry = makeFileEntry();
                entry->id = item.key;
                entry->filePath = item.key;
                entry->name = item.name;
                entry->updated_at = item.modified;
                entry->type = QStringLiteral("folder");
                folders.append(entry);
            }
            return folders;
        });
    };
    return services;
}

// Items are owned through unique_ptr so that their addresses stay the same when a children vector
// grows; model indexes hold those addresses. A null parent marks a root, and listed becomes true
// only after a listing succeeded.
struct FolderTreeModel::Item
{
    FolderTreeNode node;
    Item *parent = nullptr;
    int profileIndex = 0;
    bool listed = false;
    std::vector<std::unique_ptr<Item>> children;

    int row() const
    {
        // Roots live in the model's own vector in profile order, so the profile index is also
        // their row.
        if (!parent)
            return profileIndex;
        for (size_t i = 0; i < parent->children.size(); ++i) {
            if (parent->children[i].get() == this)
                return int(i);
        }
        return -1;
    }
};

FolderTreeModel::FolderTreeModel(FolderTreeServices services, QObject *parent)
    : QAbstractItemModel(parent)
    , m_services(std::move(services))
{ }

// Pending listing callbacks hold a copy of this shared flag. Once it is false they leave the
// destroyed model alone and only finish their promise.
FolderTreeModel::~FolderTreeModel()
{
    *m_alive = false;
}

// Roots are built in the order of the profiles, and profileOf relies on that index. The reset also
// invalidates persistent indexes, so replies to listings of the old tree are dropped. An empty
// list still counts as published.
void FolderTreeModel::setProfiles(const QList<StorageProfile> &profiles)
{
    beginResetModel();
    m_profiles = profiles;
    m_roots.clear();
    for (int i = 0; i < profiles.size(); ++i) {
        auto root = std::make_unique<Item>();
        root->node.entry = makeFileEntry();
        root->node.label = folderTreeRootLabel(profiles[i]);
        root->profileIndex = i;
        m_roots.push_back(std::move(root));
    }
    m_published = true;
    endResetModel();
}

// The index must come from this model, since its internal pointer is cast without a check; an
// index of a proxy model has to be mapped first.
FolderTreeModel::Item *FolderTreeModel::itemOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Item *>(index.internalPointer()) : nullptr;
}

// A null item gives an invalid index, which is how parent reports that a root has no parent row.
QModelIndex FolderTreeModel::indexOf(Item *item) const
{
    return item ? createIndex(item->row(), 0, item) : QModelIndex();
}

// The pointer stays usable only until the row is removed or the model is reset.
const FolderTreeNode *FolderTreeModel::node(const QModelIndex &index) const
{
    const Item *item = itemOf(index);
    return item ? &item->node : nullptr;
}

// Only roots know their profile, so a folder climbs its parent chain first. An invalid index
// yields a default profile.
StorageProfile FolderTreeModel::profileOf(const QModelIndex &index) const
{
    const Item *item = itemOf(index);
    while (item && item->parent)
        item = item->parent;
    return item ? m_profiles.value(item->profileIndex) : StorageProfile();
}

QFuture<QString> FolderTreeModel::remoteOf(const QModelIndex &index) const
{
    const StorageProfile profile = profileOf(index);
    if (profile.rcloneRemoteName && !profile.rcloneRemoteName->isEmpty())
        return QtFuture::makeReadyFuture(*profile.rcloneRemoteName);
    return m_services.ensureRemote(profile);
}

QString FolderTreeModel::selectedRemotePath(const QString &remote, const FolderTreeNode &node)
{
    const QString root = rcloneRemoteRoot(remote);
    if (!node.entry || !node.entry->filePath || node.entry->filePath->isEmpty())
        return root;
    QString path = *node.entry->filePath;
    // Trailing slashes are dropped so that "photos/2024/" and "photos/2024" name the same folder:
    // under the root "box:" both give "box:photos/2024".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return joinRemotePath(root, path);
}

// A failed listing leaves listed false, so opening the node again retries. While a listing is
// running the returned future is already finished and doesn't wait for it.
QFuture<void> FolderTreeModel::loadChildren(const QModelIndex &index)
{
    Item *item = itemOf(index);
    if (!item || item->listed || item->node.loading || !item->children.empty())
        return QtFuture::makeReadyFuture();
    return list(item);
}

// Does nothing while the node is loading, so two listings never fill the same item. Dropping the
// children destroys the whole subtree, and replies still due for nodes in it find their index
// invalid.
QFuture<void> FolderTreeModel::refresh(const QModelIndex &index)
{
    Item *item = itemOf(index);
    if (!item || item->node.loading)
        return QtFuture::makeReadyFuture();
    // The row range is inclusive, so an empty node must skip the removal: its last row would be
    // -1.
    if (!item->children.empty()) {
        beginRemoveRows(index, 0, int(item->children.size()) - 1);
        item->children.clear();
        endRemoveRows();
    }
    item->listed = false;
    item->node.noFolders = false;
    return list(item);
}

// The new folder goes last, whatever its name; sorted order returns with the next refresh.
// Clearing noFolders removes the "no folders" subtitle.
void FolderTreeModel::appendFolder(const QModelIndex &index, const FileEntryPtr &folder)
{
    Item *item = itemOf(index);
    if (!item || !folder)
        return;
    auto child = std::make_unique<Item>();
    child->node.entry = folder;
    child->parent = item;
    const int row = int(item->children.size());
    beginInsertRows(index, row, row);
    item->children.push_back(std::move(child));
    endInsertRows();
    item->node.noFolders = false;
    Q_EMIT dataChanged(index, index);
}

// The returned future finishes normally on failure too, so callers must look at the node's
// loadError to learn the outcome.
QFuture<void> FolderTreeModel::list(Item *item)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    item->node.loading = true;
    item->node.loadError.reset();
    // A persistent index follows the row when siblings are inserted or removed and turns invalid
    // when the row goes away; a raw item pointer would dangle.
    const QPersistentModelIndex where(indexOf(item));
    Q_EMIT dataChanged(where, where);

    // The node may be gone by the time a reply arrives (a refresh of an ancestor).
    const auto finish = [this, where, promise, alive = m_alive](
                            const std::optional<QList<FileEntryPtr>> &folders, const QString &error) {
        if (*alive && where.isValid()) {
            Item *target = itemOf(where);
            target->node.loading = false;
            if (folders) {
                QList<FileEntryPtr> sorted = *folders;
                std::stable_sort(
                    sorted.begin(), sorted.end(), [](const FileEntryPtr &a, const FileEntryPtr &b) {
                        return a->displayName().toLower() < b->displayName().toLower();
                    });
                // Set for an empty result as well, so hasChildren turns false and the node isn't
                // listed again on opening.
                target->listed = true;
                target->node.noFolders = sorted.isEmpty();
                if (!sorted.isEmpty()) {
                    // New rows start after any children appended while the listing ran: with 1
                    // present and 3 arriving, the range is 1 to 3.
                    beginInsertRows(where, int(target->children.size()),
                        int(target->children.size() + sorted.size()) - 1);
                    for (const FileEntryPtr &folder : sorted) {
                        auto child = std::make_unique<Item>();
                        child->node.entry = folder;
                        child->parent = target;
                        target->children.push_back(std::move(child));
                    }
                    endInsertRows();
                }
            } else {
                target->node.loadError = error;
            }
            Q_EMIT dataChanged(where, where);
        }
        // Outside the check on purpose: whoever waits on the future is released even when the row
        // or the model is gone.
        promise->finish();
    };
    const QString directory = item->node.entry->filePath.value_or(QString());
    // Both steps share one failure path, so an error in making the remote shows on the row just
    // like an error in listing.
    whenFinished(
        remoteOf(indexOf(item)), this,
        [this, directory, finish](const QString &remote) {
            whenFinished(
                m_services.listFolders(remote, directory), this,
                [finish](const QList<FileEntryPtr> &folders) { finish(folders, {}); },
                [finish](const QString &error) { finish(std::nullopt, error); });
        },
        [finish](const QString &error) { finish(std::nullopt, error); });
    return done;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_roots.size()) ? createIndex(row, 0, m_roots[size_t(row)].get()) : QModelIndex();
    Item *item = itemOf(parent);
    return row < int(item->children.size()) ? createIndex(row, 0, item->children[size_t(row)].get())
                                            : QModelIndex();
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    Item *item = itemOf(child);
    return item ? indexOf(item->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    return int(itemOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// An unlisted node claims children so that a view offers to expand it, which is what triggers the
// listing. After a failure it remains expandable.
bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !m_roots.empty();
    const Item *item = itemOf(parent);
    return !item->children.empty() || !item->listed;
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    const Item *item = itemOf(index);
    if (!item)
        return {};
    const FolderTreeNode &node = item->node;
    const bool isRoot = !item->parent;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (isRoot)
            return node.label.value_or(QStringLiteral("N/A backend"));
        return node.entry->name.value_or(QStringLiteral("N/A name"));
    case SubtitleRole:
        // Roots, empty and failed folders say something under their title; other folders don't.
        if (isRoot || node.noFolders || node.loadError)
            return folderTreeSubtitle(node);
        return QString();
    case IsRootRole:
        return isRoot;
    case LoadingRole:
        return node.loading;
    case NoFoldersRole:
        return node.noFolders;
    case ListedRole:
        return item->listed;
    default:
        return {};
    }
}

} // namespace halvane
