#include "browser/operations/storage_operations.h"

#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_names.h"
#include "browser/entries/entry_paths.h"
#include "browser/listings/recursive_listings.h"
#include "core/network/client_identity.h"
#include "core/util/text_helpers.h"
#include "profiles/profile_identity.h"
#include "s3/replies/s3_errors.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace halvane {

namespace {

QString joinKey(const QString &folderKey, const QString &rest)
{
    if (folderKey.isEmpty())
        return rest;
    return folderKey.endsWith(QLatin1Char('/')) ? folderKey + rest : folderKey + QLatin1Char('/') + rest;
}

QString folderPrefix(const FileEntry &entry)
{
    return entry.isFolder() && !entry.id.endsWith(QLatin1Char('/')) ? entry.id + QLatin1Char('/') : entry.id;
}

// Keys in the order first seen, each once.
class KeySet
{
public:
    void insert(const QString &key)
    {
        if (!m_seen.contains(key)) {
            m_seen.insert(key);
            m_keys.append(key);
        }
    }
    void remove(const QString &key)
    {
        if (m_seen.remove(key))
            m_keys.removeOne(key);
    }
    const QStringList &keys() const { return m_keys; }

private:
    QSet<QString> m_seen;
    QStringList m_keys;
};

FileEntryPtr copiedEntry(const QString &key, const FileEntry &source)
{
    auto entry = makeFileEntry();
    entry->id = key;
    entry->file_size = source.file_size;
    entry->updated_at = source.updated_at;
    entry->etag = source.etag;
    entry->type = QStringLiteral("file");
    return entry;
}

} // namespace

QString rebasedKey(const QString &objectKey, const QString &cut, const QString &targetKey)
{
    QString rest = objectKey.startsWith(cut) ? objectKey.mid(cut.size()) : objectKey;
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return joinKey(targetKey, rest);
}

S3Client StorageOperations::clientFor(const StorageProfile &profile) const
{
    const QString id = profileId(profile);
    QMutexLocker lock(&m_mutex);
    if (!m_client || m_clientProfileId != id) {
        m_client = S3Client::fromProfile(profile);
        m_clientProfileId = id;
    }
    return *m_client;
}

bool StorageOperations::versionedHandling(const StorageProfile &profile)
{
    if (profile.managedUserId)
        return true;
    return profile.supportVersioning.value_or(true);
}

FileEntryPtr StorageOperations::createFolderObject(
    const StorageProfile &profile, const QString &parentKey, const QString &name) const
{
    const EntryNameDecoder names(profile);
    const QString folderKey = joinKey(parentKey, names.encrypt(name));
    HttpHeaders headers { { "x-amz-meta-mtime", QByteArray::number(QDateTime::currentSecsSinceEpoch()) },
        { "user-agent", clientIdentityString().toUtf8() } };
    if (profile.storageClass && !profile.storageClass->isEmpty())
        headers.append({ "x-amz-storage-class", profile.storageClass->toUtf8() });
    clientFor(profile).putObject(profile.bucketName, folderKey + QStringLiteral("/.blank"), QByteArray(), headers);
    return newFileEntry(folderKey, names.decrypt(folderKey), true, &names);
}

void StorageOperations::copyMoveS3Entries(const StorageProfile &profile, const FileEntryList &entries,
    const QString &targetKey, EntryOperationKind kind, bool versioned,
    const std::function<void(const FileEntryPtr &)> &sink) const
{
    const bool removesSources = kind == EntryOperationKind::move || kind == EntryOperationKind::rename;
    if (kind != EntryOperationKind::move && kind != EntryOperationKind::copy && kind != EntryOperationKind::rename)
        throw StorageOperationError(QStringLiteral("Unknown copy/move operation"));
    const S3Client client = clientFor(profile);
    const QString bucket = profile.bucketName;
    const auto publish = [&sink](const FileEntryPtr &entry) {
        if (sink)
            sink(entry);
    };
    const auto copySource = [&](const QString &key) { return bucket + QLatin1Char('/') + key; };
    KeySet sourceKeys;
    QList<ObjectVersionRef> versionRefs;

    for (const FileEntryPtr &entryPtr : entries) {
        const FileEntry &entry = *entryPtr;
        const QString prefix = folderPrefix(entry);
        if (versioned && removesSources) {
            QString cut;
            if (kind == EntryOperationKind::rename) {
                cut = entry.id;
            } else {
                const QString dir = posixDirname(entry.id);
                cut = dir == QLatin1String(".") || dir == QLatin1String("/") ? QString() : ensureTrailingSlash(dir);
            }
            QList<S3ObjectVersion> latest;
            listVersionPagesRecursive(client, bucket, prefix, [&](const VersionListingPage &page) {
                for (const S3ObjectVersion &version : page.versions) {
                    if (version.isLatest && (entry.isFolder() || version.key == entry.id))
                        latest.append(version);
                }
                return true;
            });
            for (const S3ObjectVersion &version : latest) {
                const QString destination = kind == EntryOperationKind::rename
                    ? targetKey + version.key.mid(cut.size())
                    : joinKey(targetKey, version.key.mid(cut.size()));
                client.copyObject(bucket, destination, copySource(version.key));
                publish(copiedEntry(destination, entry));
                sourceKeys.insert(version.key);
                versionRefs.append({ version.key, version.versionId });
            }
            continue;
        }
        if (!entry.isFolder()) {
            const QString destination
                = kind == EntryOperationKind::rename ? targetKey : joinKey(targetKey, posixBasename(entry.id));
            client.copyObject(bucket, destination, copySource(entry.id));
            publish(copiedEntry(destination, entry));
            if (removesSources)
                sourceKeys.insert(entry.id);
            continue;
        }
        const QString cut = kind == EntryOperationKind::rename ? entry.id : entryParentKey(entry);
        QStringList objectKeys;
        listObjectPagesRecursive(client, bucket, prefix, [&](const ObjectListingPage &page) {
            for (const S3ObjectInfo &object : page.objects)
                objectKeys.append(object.key.value_or(QString()));
            return true;
        });
        for (const QString &key : std::as_const(objectKeys)) {
            const QString destination = rebasedKey(key, cut, targetKey);
            client.copyObject(bucket, destination, copySource(key));
            publish(copiedEntry(destination, entry));
            if (removesSources)
                sourceKeys.insert(key);
        }
    }
    if (!removesSources)
        return;
    if (!sourceKeys.keys().isEmpty())
        client.deleteObjects(bucket, sourceKeys.keys());
    if (versioned && !versionRefs.isEmpty())
        client.deleteObjectVersions(bucket, versionRefs);
}

void StorageOperations::deleteObjectsRecursive(
    const StorageProfile &profile, const FileEntryList &entries, bool withVersions) const
{
    const S3Client client = clientFor(profile);
    const QString bucket = profile.bucketName;
    KeySet deleteSet;
    QHash<QString, int> versionCount;
    QList<ObjectVersionRef> versionRefs;
    for (const FileEntryPtr &entryPtr : entries) {
        const FileEntry &entry = *entryPtr;
        const QString prefix = folderPrefix(entry);
        if (entry.isFolder()) {
            listObjectPagesRecursive(client, bucket, prefix, [&](const ObjectListingPage &page) {
                for (const S3ObjectInfo &object : page.objects)
                    deleteSet.insert(object.key.value_or(QString()));
                return true;
            });
        } else {
            deleteSet.insert(entry.id);
        }
        if (!withVersions)
            continue;
        listVersionPagesRecursive(client, bucket, prefix, [&](const VersionListingPage &page) {
            for (const S3ObjectVersion &version : page.versions) {
                // The prefix of a file also lists "a.txt.bak" for "a.txt": only its own key counts.
                if (!entry.isFolder() && version.key != prefix)
                    continue;
                ++versionCount[version.key];
                if (version.isLatest)
                    versionRefs.append({ version.key, version.versionId });
            }
            return true;
        });
    }
    if (withVersions) {
        for (auto it = versionCount.cbegin(); it != versionCount.cend(); ++it) {
            if (it.value() == 1)
                deleteSet.remove(it.key());
        }
    }
    if (!deleteSet.keys().isEmpty())
        client.deleteObjects(bucket, deleteSet.keys());
    if (withVersions && !versionRefs.isEmpty())
        client.deleteObjectVersions(bucket, versionRefs);
}

void StorageOperations::restoreLastVersions(const StorageProfile &profile, const FileEntryList &entries) const
{
    QList<ObjectVersionInfo> versions;
    for (const FileEntryPtr &entry : entries) {
        ObjectVersionInfo info;
        info.key = entry->id;
        info.lastModified = entry->updated_at.value_or(QDateTime());
        info.versionId = entry->lastVersionId.value_or(QString());
        versions.append(info);
    }
    restoreVersions(profile, versions);
}

void StorageOperations::restoreVersions(const StorageProfile &profile, const QList<ObjectVersionInfo> &versions) const
{
    const S3Client client = clientFor(profile);
    for (const ObjectVersionInfo &version : versions) {
        if (version.versionId.isEmpty())
            throw StorageOperationError(QStringLiteral("The entry has no version to restore"));
        client.copyObject(profile.bucketName, version.key, profile.bucketName + QLatin1Char('/') + version.key,
            version.versionId);
    }
}

void StorageOperations::deleteVersions(const StorageProfile &profile, const QList<ObjectVersionInfo> &versions) const
{
    QList<ObjectVersionRef> refs;
    refs.reserve(versions.size());
    for (const ObjectVersionInfo &version : versions)
        refs.append({ version.key, version.versionId });
    if (!refs.isEmpty())
        clientFor(profile).deleteObjectVersions(profile.bucketName, refs);
}

QList<ObjectVersionInfo> StorageOperations::listVersionsOfKey(
    const StorageProfile &profile, const QString &key, bool onlyIfDeleted) const
{
    QList<ObjectVersionInfo> items;
    bool deleted = false;
    listVersionPagesRecursive(clientFor(profile), profile.bucketName, key, [&](const VersionListingPage &page) {
        for (const S3DeleteMarker &marker : page.deleteMarkers) {
            if (marker.key != key)
                continue;
            items.append(objectVersionInfoOf(marker));
            if (marker.isLatest)
                deleted = true;
        }
        for (const S3ObjectVersion &version : page.versions) {
            if (version.key == key)
                items.append(objectVersionInfoOf(version));
        }
        return true;
    });
    if (onlyIfDeleted && !deleted)
        return {};
    std::stable_sort(items.begin(), items.end(), [](const ObjectVersionInfo &a, const ObjectVersionInfo &b) {
        return a.lastModified > b.lastModified;
    });
    return items;
}

QList<ObjectVersionInfo> StorageOperations::collectAndDeleteAllVersions(const StorageProfile &profile,
    const FileEntryList &entries, const std::function<void(const QString &)> &progress) const
{
    QMap<QString, ObjectVersionInfo> byVersionId;
    QStringList order;
    for (qsizetype j = 0; j < entries.size(); ++j) {
        if (progress)
            progress(QStringLiteral("Preparing %1 of %2...").arg(j + 1).arg(entries.size()));
        for (const ObjectVersionInfo &version : listVersionsOfKey(profile, entries[j]->id, true)) {
            if (!byVersionId.contains(version.versionId))
                order.append(version.versionId);
            byVersionId.insert(version.versionId, version);
        }
    }
    if (progress)
        progress(QStringLiteral("Batch delete..."));
    QList<ObjectVersionInfo> versions;
    for (const QString &id : std::as_const(order))
        versions.append(byVersionId.value(id));
    deleteVersions(profile, versions);
    return versions;
}

} // namespace halvane
