#pragma once

#include "profiles/storage_profile.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>

namespace halvane {

// What one listing per folder tells a run of uploads: a key that its folder's whole listing did
// not show needs no check for an unchanged stored object before the upload, as that check would
// find nothing. A folder with a single upload of the run is not listed (the check costs one
// request as well), nor one whose listing would take more pages than a tenth of its uploads;
// their keys are checked one by one. Thread-safe: each folder is listed once, by the first
// worker that asks, while the others of that folder wait for it.
class UploadFolderListings
{
public:
    // Uploads of the run by folder key (see folderOf).
    explicit UploadFolderListings(QHash<QString, int> uploadsPerFolder);

    // True when key's folder was listed whole and key was not in it; false when unknown (also
    // when the listing failed).
    bool knownAbsent(const StorageProfile &profile, const QString &key);

    // The folder part of a key: empty for the bucket's root, else ending in "/".
    static QString folderOf(const QString &key);

private:
    struct Folder
    {
        std::mutex mutex;
        bool listed = false;
        bool whole = false;
        QSet<QString> keys;
    };

    std::mutex m_mutex;
    QHash<QString, int> m_uploads;
    QHash<QString, std::shared_ptr<Folder>> m_folders;
};

} // namespace halvane
