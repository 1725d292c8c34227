#pragma once

#include "browser/file_entry.h"
#include "core/settings/shared_enums.h"
#include "profiles/storage_profile.h"
#include "s3/replies/s3_object_records.h"
#include "s3/requests/s3_client.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// The S3 side of the entry operations, made once at start-up and shared by the browser and the
// transfers. Its calls block: run them on a worker. Failures throw the S3 client's errors
// (StorageOperationError and its kinds, HttpError); work already done stays done.
class StorageOperations
{
public:
    StorageOperations() = default;
    StorageOperations(const StorageOperations &) = delete;
    StorageOperations &operator=(const StorageOperations &) = delete;

    // The client of a profile, kept while the same profile is asked for, so the bucket regions it
    // learnt are kept too.
    S3Client clientFor(const StorageProfile &profile) const;

    // Hosted storage always keeps versions; other S3 profiles unless they say they do not.
    static bool versionedHandling(const StorageProfile &profile);

    // An empty "<parent>/<encrypted name>/.blank" object; gives the new folder (its key without
    // the trailing "/"). The name must have passed checkNewEntryName.
    FileEntryPtr createFolderObject(const StorageProfile &profile, const QString &parentKey, const QString &name) const;

    // Copy, move (copy then delete the sources) or rename. Each new entry goes to the sink as soon
    // as its copy succeeded. Sources are deleted only after every copy succeeded, so a failed copy
    // leaves every source in place. Keys are joined with single "/" and never rewritten otherwise.
    void copyMoveS3Entries(const StorageProfile &profile, const FileEntryList &entries, const QString &targetKey,
        EntryOperationKind kind, bool versioned, const std::function<void(const FileEntryPtr &)> &sink) const;

    // Deletes the entries (folders with everything below). With versions: a key's latest version
    // goes too, and a key with a single version is removed for good without a delete marker.
    void deleteObjectsRecursive(const StorageProfile &profile, const FileEntryList &entries, bool withVersions) const;

    // Trash restore: each entry's lastVersionId copied onto its own key.
    void restoreLastVersions(const StorageProfile &profile, const FileEntryList &entries) const;
    void restoreVersions(const StorageProfile &profile, const QList<ObjectVersionInfo> &versions) const;
    // Deletes exactly these versions and markers.
    void deleteVersions(const StorageProfile &profile, const QList<ObjectVersionInfo> &versions) const;

    // Every version and marker of exactly this key, newest first. With onlyIfDeleted, none unless
    // the key's latest item is a delete marker.
    QList<ObjectVersionInfo> listVersionsOfKey(
        const StorageProfile &profile, const QString &key, bool onlyIfDeleted) const;

    // The versions of every entry still deleted, then all of them deleted in batches. progress
    // receives "Preparing j of n..." and "Batch delete..." (on the calling thread).
    QList<ObjectVersionInfo> collectAndDeleteAllVersions(const StorageProfile &profile, const FileEntryList &entries,
        const std::function<void(const QString &)> &progress = {}) const;

private:
    mutable QMutex m_mutex;
    mutable std::optional<QString> m_clientProfileId;
    mutable std::optional<S3Client> m_client;
};

// The key a folder's object gets under a new folder: the part of the object's key after `cut`
// (and one "/"), joined to the target key with one "/".
QString rebasedKey(const QString &objectKey, const QString &cut, const QString &targetKey);

} // namespace halvane
