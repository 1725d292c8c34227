/*
 * Loads one page of a single folder from S3 and turns it into sorted file entries. The query gives
 * the prefix, a request with a delimiter gives subfolders and objects, and their decrypted paths
 * decide the names shown and what is left out. Sorting covers this page alone. The returned cursor
 * carries the token that has to come back in with the call for the next page.
 */
#include "browser/listings/s3_folder_listing.h"

#include "browser/entries/entry_paths.h"
#include "core/logging/logger.h"
#include "core/util/text_helpers.h"
#include "s3/replies/entry_name_order.h"
#include "s3/replies/s3_errors.h"

#include <algorithm>

namespace halvane {

namespace {

// The trash prefix ".aatrash/" as a folder of the root.
const QString kTrashFolder = QStringLiteral(".aatrash");
// The slash makes it match a whole file name inside a folder: "docs/.blank" but not
// "docs/x.blank".
const QString kPlaceholderSuffix = QStringLiteral("/.blank");

QString quotedJoin(const QStringList &texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString &text : texts)
        quoted.append(QLatin1Char('"') + text + QLatin1Char('"'));
    return quoted.join(QLatin1Char(','));
}

} // namespace

QString sharedObjectUrl(const QString &shareStorageEndpoint, const QString &key, const QString &shareId)
{
    // The random last parameter differs from call to call, so a cache that goes by the full URL
    // will not normally hold an answer for it.
    return shareStorageEndpoint + QStringLiteral("/bogus/") + key + QStringLiteral("?shareId=") + shareId
        + QStringLiteral("&c=") + randomAlphanumeric(10);
}

QString listingPrefix(const ListingPageQuery &query)
{
    // A missing or null folder means the root and gives an empty prefix. Otherwise the slash
    // matters: with a delimiter, "docs" would list the folder "docs/" itself, while "docs/" lists
    // what is in it.
    const QVariant folder = query.value(QStringLiteral("folderId"));
    const QString text = folder.isNull() ? QString() : folder.toString();
    if (text.isEmpty())
        return {};
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}

ObjectListingPage listFolderPageS3(const S3Client &client, const QString &bucket, const CancelToken &cancel,
    const std::optional<QString> &continuationToken, const QString &prefix, const std::optional<QString> &shareId)
{
    checkBucketName(bucket);
    checkPrefixLength(prefix);
    // The delimiter folds deeper keys into one prefix: at the root, "a/x" and "a/y/z" together
    // come back as "a/".
    const S3ListObjectsPage reply
        = client.listObjectsV2(bucket, prefix, continuationToken, QStringLiteral("/"), cancel, shareId);
    ObjectListingPage page;
    page.objects = reply.objects;
    page.prefixes.reserve(reply.prefixes.size());
    for (const S3PrefixInfo &info : reply.prefixes)
        page.prefixes.append(info.prefixText());
    page.nextContinuationToken = reply.nextContinuationToken;
    page.isTruncated = reply.isTruncated;
    // Left unset when the reply has none, which the loader tests before pairing these with the
    // prefixes by position.
    if (!reply.sharePrefixes.isEmpty()) {
        QStringList shares;
        for (const S3PrefixInfo &info : reply.sharePrefixes)
            shares.append(info.prefixText());
        page.sharePrefixes = shares;
    }
    return page;
}

void sortFoldersFirstByName(FileEntryList &entries)
{
    // Holds the folded name beside the entry, so each name is folded once and not at every
    // comparison.
    struct Keyed
    {
        QString lowerName;
        FileEntryPtr entry;
    };
    QList<Keyed> keyed;
    keyed.reserve(entries.size());
    // The braces fix the order of evaluation from left to right, so the name is read before the
    // pointer is moved away. The list holds emptied pointers until the last loop writes them back.
    for (FileEntryPtr &entry : entries)
        keyed.append({ entry->displayName().toLower(), std::move(entry) });
    // Stable, so entries of the same kind whose names compare equal keep the order they arrived
    // in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const bool folderA = a.entry->isFolder();
        if (folderA != b.entry->isFolder())
            return folderA;
        return compareLowerEntryNames(a.lowerName, b.lowerName) < 0;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        entries[i] = std::move(keyed[i].entry);
}

ListingPageResult loadS3FolderPage(const S3ListingContext &context, const ListingPageQuery &query,
    const ListingCursor &cursor, const CancelToken &cancel, bool hideDotFiles, const std::optional<QString> &shareId)
{
    const S3Client client = context.operations.clientFor(context.profile);
    const QString prefix = listingPrefix(query);
    const ObjectListingPage page
        = listFolderPageS3(client, context.profile.bucketName, cancel, cursor.continuationToken, prefix, shareId);
    Logger::get(QStringLiteral("instance"))
        .finest(QStringLiteral("Request prefix: \"") + prefix + QStringLiteral("\". CommonPrefixes: ")
            + quotedJoin(page.prefixes));

    FileEntryList entries;
    entries.reserve(page.prefixes.size() + page.objects.size());
    for (qsizetype k = 0; k < page.prefixes.size(); ++k) {
        const QString &folderPrefix = page.prefixes[k];
        // Keys of folders carry no closing slash, so "docs/" becomes "docs". A lone "/" is kept,
        // because without it the key would be empty and mean the root.
        const QString key = folderPrefix == QStringLiteral("/") ? folderPrefix : removeSuffix(folderPrefix, QStringLiteral("/"));
        std::optional<QString> shareKey;
        // The k-th share prefix belongs to the k-th prefix; the bounds check covers a shorter
        // share list.
        if (shareId && page.sharePrefixes && k < page.sharePrefixes->size())
            shareKey = page.sharePrefixes->at(k);
        const QString path = context.names.decrypt(key, shareKey);
        // The trash folder is hidden even when dot files are shown. The whole path is compared, so
        // a folder of that name deeper down is not affected.
        if ((hideDotFiles && path.startsWith(QLatin1Char('.'))) || path == kTrashFolder)
            continue;
        auto entry = makeFileEntry();
        entry->id = key;
        entry->name = posixBasename(path);
        entry->filePath = path;
        entry->type = QStringLiteral("folder");
        entries.append(std::move(entry));
    }
    for (const S3ObjectInfo &object : page.objects) {
        const QString key = object.key.value_or(QString());
        // The marker object of the listed folder has the prefix itself as its key and is not a
        // file in it.
        if (key == prefix)
            continue;
        const QString path = context.names.decrypt(key, object.shareKey);
        if (path.endsWith(kPlaceholderSuffix))
            continue;
        // The path is the full one from the root: the first test catches ".env", the second
        // "docs/.env" as well as files below a dot folder.
        if (hideDotFiles && (path.startsWith(QLatin1Char('.')) || path.contains(QStringLiteral("/."))))
            continue;
        auto entry = makeFileEntry();
        entry->id = key;
        entry->name = posixBasename(path);
        entry->filePath = path;
        entry->file_size = object.size;
        entry->updated_at = object.lastModified;
        entry->type = QStringLiteral("file");
        entry->etag = object.eTag;
        // A thumbnail address needs the share id and the share endpoint, so entries outside a
        // share get none.
        if (object.thumbKey && shareId && !context.shareStorageEndpoint.isEmpty())
            entry->thumbUrl = sharedObjectUrl(context.shareStorageEndpoint, *object.thumbKey, *shareId);
        entries.append(std::move(entry));
    }
    sortFoldersFirstByName(entries);

    ListingPageResult result { std::move(entries), {}, {} };
    result.cursor.continuationToken = page.nextContinuationToken;
    // Entries left out above can make a page short or even empty while more follow, so the end of
    // the listing shows in this flag and not in the number of entries.
    result.cursor.hasNext = page.isTruncated;
    return result;
}

} // namespace halvane
