/*
 * Answers whether a key is certainly missing from storage, using one shared listing per folder.
 * knownAbsent() finds or creates the folder's record under m_mutex, then lists under that record's
 * own mutex, so a slow listing holds up only callers of the same folder. Anything short of a
 * complete listing gives false.
 */
#include "transfers/upload_folder_listings.h"

#include "core/logging/logger.h"
#include "core/network/redaction.h"
#include "s3/requests/s3_client.h"

#include <algorithm>

namespace halvane {

UploadFolderListings::UploadFolderListings(QHash<QString, int> uploadsPerFolder)
    : m_uploads(std::move(uploadsPerFolder))
{ }

QString UploadFolderListings::folderOf(const QString &key)
{
    const qsizetype slash = key.lastIndexOf(u'/');
    return slash < 0 ? QString() : key.left(slash + 1);
}

bool UploadFolderListings::knownAbsent(const StorageProfile &profile, const QString &key)
{
    const QString folderKey = folderOf(key);
    const int uploads = m_uploads.value(folderKey);
    if (uploads < 2)
        return false;
    std::shared_ptr<Folder> folder;
    {
        // Per storage too: the items of one run normally share one, but need not.
        const QString id = profile.endpoint + u'\n' + profile.bucketName + u'\n' + folderKey;
        std::lock_guard lock(m_mutex);
        std::shared_ptr<Folder> &slot = m_folders[id];
        if (!slot)
            slot = std::make_shared<Folder>();
        // The copied pointer stays good after the lock is released; the slot reference may not, as
        // another insertion can move the hash's entries.
        folder = slot;
    }
    std::lock_guard lock(folder->mutex);
    if (!folder->listed) {
        // Set before the request, so a failed listing is not tried again by the next caller.
        folder->listed = true;
        // 35 uploads allow 3 pages; 2 to 19 allow one.
        const int maxPages = std::max(1, uploads / 10);
        try {
            const S3Client client = S3Client::fromProfile(profile);
            std::optional<QString> token;
            int pages = 0;
            do {
                const S3ListObjectsPage page = client.listObjectsV2(profile.bucketName,
                    folderKey.isEmpty() ? std::nullopt : std::optional<QString>(folderKey), token,
                    QStringLiteral("/"));
                for (const S3ObjectInfo &object : page.objects)
                    if (object.key)
                        folder->keys.insert(*object.key);
                ++pages;
                token = page.isTruncated ? page.nextContinuationToken : std::nullopt;
                // Truncated but without a token, the listing cannot go on, and whole stays false.
                if (page.isTruncated && !token)
                    break;
                folder->whole = !page.isTruncated;
            } while (token && pages < maxPages);
        } catch (const std::exception &error) {
            // Each key is then checked on its own, as without the listing.
            Logger::get(QString::fromLatin1(kInstanceLoggerName))
                .fine(QStringLiteral("Listing the upload folder failed: ")
                    + redactSecrets(QString::fromUtf8(error.what())));
            folder->whole = false;
        }
        if (!folder->whole)
            folder->keys.clear();
    }
    return folder->whole && !folder->keys.contains(key);
}

} // namespace halvane
