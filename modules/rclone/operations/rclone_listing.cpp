#include "rclone/operations/rclone_listing.h"

#include "core/util/json_numbers.h"

#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_root.h"
#include "rclone/daemon/rclone_worker.h"
#include "s3/replies/entry_name_order.h"

#include <QJsonArray>

#include <algorithm>

namespace halvane {

namespace {

QJsonObject listingConfig()
{
    return QJsonObject { { QStringLiteral("ConnectTimeout"), QStringLiteral("10s") },
        { QStringLiteral("Timeout"), QStringLiteral("5m") }, { QStringLiteral("LowLevelRetries"), 3 } };
}

QString requireText(const QJsonObject &item, const QString &name)
{
    const QJsonValue value = item.value(name);
    if (!value.isString())
        throw RcloneError(QStringLiteral("The rclone listing item has no text \"%1\"").arg(name));
    return value.toString();
}

bool isHiddenPath(const RcloneListEntry &entry)
{
    return entry.name.startsWith(QLatin1Char('.')) || entry.path.startsWith(QLatin1Char('.'))
        || entry.path.contains(QLatin1String("/."));
}

QString extensionOf(const QString &path)
{
    // A name that only begins with a dot (".bashrc") has no extension.
    const QString base = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return base.mid(dot + 1).toLower();
}

} // namespace

RcloneRpcResult rcloneOperationsList(RcloneBridge &bridge, const QString &fs, const QString &remote,
    bool dirsOnly, std::optional<bool> filesOnly, const std::optional<QString> &includeRule, bool recurse)
{
    QJsonObject opt { { QStringLiteral("recurse"), recurse }, { QStringLiteral("dirsOnly"), dirsOnly } };
    if (filesOnly)
        opt.insert(QStringLiteral("filesOnly"), *filesOnly);
    QJsonObject args { { QStringLiteral("fs"), fs }, { QStringLiteral("remote"), remote },
        { QStringLiteral("opt"), opt }, { QStringLiteral("_config"), listingConfig() } };
    if (includeRule)
        args.insert(QStringLiteral("_filter"),
            QJsonObject { { QStringLiteral("IncludeRule"), QJsonArray { *includeRule } } });
    return callRcloneRpc(bridge, QStringLiteral("operations/list"), args);
}

RcloneRpcResult rcloneOperationsStat(RcloneBridge &bridge, const QString &fs, const QString &remote)
{
    const QJsonObject args { { QStringLiteral("fs"), fs }, { QStringLiteral("remote"), remote },
        { QStringLiteral("opt"), QJsonObject { { QStringLiteral("filesOnly"), true } } },
        { QStringLiteral("_config"), listingConfig() } };
    return callRcloneRpc(bridge, QStringLiteral("operations/stat"), args);
}

RcloneListEntry rcloneListEntryFromItem(const QJsonObject &item)
{
    RcloneListEntry entry;
    entry.path = requireText(item, QStringLiteral("Path"));
    entry.key = entry.path;
    entry.name = requireText(item, QStringLiteral("Name"));
    const QJsonValue isDir = item.value(QStringLiteral("IsDir"));
    if (!isDir.isBool() && !isDir.isUndefined())
        throw RcloneError(QStringLiteral("The rclone listing item's \"IsDir\" is not a truth value"));
    entry.isFolder = isDir.toBool();

    const qsizetype slash = entry.path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        entry.parentKey = entry.path.left(slash);

    const QJsonValue modTime = item.value(QStringLiteral("ModTime"));
    if (modTime.isString() && !modTime.toString().isEmpty()) {
        const QDateTime parsed = QDateTime::fromString(modTime.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid())
            throw RcloneError(QStringLiteral("The rclone listing item has an unreadable \"ModTime\": ")
                + modTime.toString().left(40));
        entry.modified = parsed;
    } else if (!modTime.isUndefined() && !modTime.isNull() && !modTime.isString()) {
        throw RcloneError(QStringLiteral("The rclone listing item's \"ModTime\" is not a text"));
    }

    // rclone reports -1 for folders; a folder never carries a size.
    if (!entry.isFolder) {
        const QJsonValue size = item.value(QStringLiteral("Size"));
        if (size.isDouble()) {
            const auto value = integerFromJson(size);
            if (!value)
                throw RcloneError(
                    QStringLiteral("The rclone listing item's \"Size\" is not a whole number in range"));
            if (*value >= 0)
                entry.size = *value;
        } else if (!size.isUndefined() && !size.isNull()) {
            throw RcloneError(QStringLiteral("The rclone listing item's \"Size\" is not a number"));
        }
        entry.extension = extensionOf(entry.path);
    }
    return entry;
}

RcloneDirectoryListing rcloneListingFromReply(const QJsonObject &reply, bool hideDotNames)
{
    const QJsonValue list = reply.value(QStringLiteral("list"));
    if (!list.isArray() && !list.isUndefined() && !list.isNull())
        throw RcloneError(QStringLiteral("The rclone listing's \"list\" is not a list"));
    RcloneDirectoryListing listing;
    for (const QJsonValue &value : list.toArray()) {
        if (!value.isObject())
            throw RcloneError(QStringLiteral("The rclone listing holds an item that is not an object"));
        RcloneListEntry entry = rcloneListEntryFromItem(value.toObject());
        if (hideDotNames && isHiddenPath(entry))
            continue;
        (entry.isFolder ? listing.folderEntries : listing.entries).append(std::move(entry));
    }
    return listing;
}

RcloneDirectoryListing readRcloneDirectory(RcloneBridge &bridge, bool hideDotNames, const QString &remoteName,
    const QString &directory, bool recurse)
{
    const RcloneRpcResult result = rcloneOperationsList(
        bridge, rcloneRemoteRoot(remoteName), directory, false, std::nullopt, std::nullopt, recurse);
    return rcloneListingFromReply(result.reply, hideDotNames);
}

QList<RcloneListEntry> sortRcloneListing(const RcloneDirectoryListing &listing)
{
    const auto byName = compareEntriesByName<RcloneListEntry>;
    QList<RcloneListEntry> folders = listing.folderEntries;
    QList<RcloneListEntry> files = listing.entries;
    std::stable_sort(folders.begin(), folders.end(), byName);
    std::stable_sort(files.begin(), files.end(), byName);
    return folders + files;
}

QFuture<RcloneDirectoryListing> listRcloneDirectory(
    bool hideDotNames, const QString &remoteName, const QString &directory, bool recurse)
{
    return runInRcloneWorker(
        [=] { return readRcloneDirectory(getRcloneBridge(), hideDotNames, remoteName, directory, recurse); });
}

QFuture<QList<RcloneListEntry>> listRcloneFolderSorted(
    const QString &directory, bool hideDotNames, const QString &remoteName)
{
    return runInRcloneWorker([=] {
        return sortRcloneListing(readRcloneDirectory(getRcloneBridge(), hideDotNames, remoteName, directory));
    });
}

std::optional<RcloneListEntry> rcloneStatEntry(
    RcloneBridge &bridge, const QString &remoteName, const QString &path)
{
    const RcloneRpcResult result = rcloneOperationsStat(bridge, rcloneRemoteRoot(remoteName), path);
    const QJsonValue item = result.reply.value(QStringLiteral("item"));
    if (item.isNull() || item.isUndefined())
        return std::nullopt;
    if (!item.isObject())
        throw RcloneError(QStringLiteral("The rclone stat's \"item\" is not an object"));
    return rcloneListEntryFromItem(item.toObject());
}

QFuture<std::optional<RcloneListEntry>> rcloneStatFile(const QString &remoteName, const QString &path)
{
    return runInRcloneWorker([=] { return rcloneStatEntry(getRcloneBridge(), remoteName, path); });
}

} // namespace halvane
