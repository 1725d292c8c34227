/*
 * Walks a bucket listing to its end and hands each page to a listener that may stop the walk. Both
 * loops carry the position given by one reply into the next request and finish with a reply that
 * is not truncated. Errors pass through to the caller, by which time the listener may already have
 * handled earlier pages.
 */
#include "browser/listings/recursive_listings.h"

#include "s3/replies/s3_errors.h"

namespace halvane {

void listObjectPagesRecursive(const S3Client &client, const QString &bucket, const QString &prefix,
    const std::function<bool(const ObjectListingPage &)> &onPage, const std::optional<QString> &shareId,
    const std::optional<CancelToken> &cancel)
{
    checkBucketName(bucket);
    checkPrefixLength(prefix);
    std::optional<QString> token;
    while (true) {
        const S3ListObjectsPage reply = client.listObjectsV2(bucket, prefix, token, QString(), cancel, shareId);
        ObjectListingPage page;
        page.objects = reply.objects;
        for (const S3PrefixInfo &info : reply.prefixes)
            page.prefixes.append(info.prefixText());
        page.nextContinuationToken = reply.nextContinuationToken;
        page.isTruncated = reply.isTruncated;
        // The listener is called before the end is tested, so the last page reaches it too.
        if (!onPage(page) || !reply.isTruncated)
            return;
        // A truncated page without a token would list the same page forever.
        if (!reply.nextContinuationToken || reply.nextContinuationToken == token)
            throw StorageOperationError(QStringLiteral("The listing was cut short without a continuation token"));
        token = reply.nextContinuationToken;
    }
}

void listVersionPagesRecursive(const S3Client &client, const QString &bucket, const QString &prefix,
    const std::function<bool(const VersionListingPage &)> &onPage, const std::optional<CancelToken> &cancel)
{
    std::optional<QString> keyMarker;
    std::optional<QString> versionIdMarker;
    while (true) {
        const S3ObjectVersionsPage reply
            = listObjectVersionsOnce(client, bucket, cancel.value_or(CancelToken()), keyMarker, prefix, versionIdMarker);
        if (!onPage({ reply.versions, reply.deleteMarkers }) || !reply.isTruncated)
            return;
        // Both markers are compared, since the versions of one key can span pages: the key marker
        // then stays while the version marker moves. In the first round both are unset, so a
        // truncated reply without markers also ends here.
        if (reply.nextKeyMarker == keyMarker && reply.nextVersionIdMarker == versionIdMarker)
            throw StorageOperationError(QStringLiteral("The version listing did not move on to a next page"));
        keyMarker = reply.nextKeyMarker;
        versionIdMarker = reply.nextVersionIdMarker;
    }
}

} // namespace halvane
