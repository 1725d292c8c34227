/*
 * Makes, lists and deletes share links that the hosted API keeps. hostedShareRequest turns a
 * selection into the request, and createHostedShareLink posts it and, for an encrypted profile,
 * stores the key records afterwards. The link must come first, because the records need the
 * shareId and the file list of its reply; if storing them fails, the link is deleted again. The
 * share key goes into the link's fragment in plain form and into the request wrapped with the
 * owner's key, which lets hostedShareLinkPath rebuild the link from a listed row.
 */
#include "sharing/hosted_share_link.h"

#include "browser/entries/entry_completion.h"
#include "browser/entries/entry_names.h"
#include "crypto/encodings.h"
#include "media/media_cache.h"
#include "s3/requests/s3_client.h"
#include "sharing/hosted_links_api.h"
#include "sharing/share_key_records.h"
#include "sharing/share_keys.h"
#include "sharing/sharing_error.h"

#include <QSet>

namespace halvane {

namespace {

// Texts in the order first added, each once.
class OrderedSet
{
public:
    // The set answers the lookup and the list holds the order, so both must change together.
    void add(const QString &text)
    {
        if (!m_seen.contains(text)) {
            m_seen.insert(text);
            m_items.append(text);
        }
    }
    const QStringList &items() const { return m_items; }

private:
    QSet<QString> m_seen;
    QStringList m_items;
};

// Folder ids may or may not end in a slash; this brings them to one form before prefixes are built
// or compared.
QString withoutTrailingSlash(QString key)
{
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

// Gives lower case, so "IMG.JPG" and "img.jpg" are treated alike by the thumbnail check.
QString lowerExtensionOf(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

// The etag is part of the entry the key is made from, so callers make sure it is not empty first.
QString plainThumbnailKey(const QString &key, const QString &path, const QString &etag)
{
    FileEntry entry;
    entry.id = key;
    entry.filePath = path;
    entry.etag = etag;
    return remoteThumbnailKey(entry, false, true);
}

QString etagMissing(const QString &name)
{
    return QStringLiteral("ETag not present for file `") + name + QStringLiteral("`. Refresh listing.");
}

} // namespace

// Works in two passes: the selection itself, then the contents of each selected folder. A selected
// file without an etag throws in the first pass, before any bucket is listed.
HostedShareRequest hostedShareRequest(
    const StorageProfile &profile, const FileEntryList &entries, const std::optional<QDateTime> &validUntil)
{
    if (entries.isEmpty())
        throw SharingError(QStringLiteral("Nothing selected to share"));
    const EntryNameDecoder names(profile);
    std::optional<QString> location;
    // A single folder is its own location; otherwise the first entry's parent is taken, so the
    // entries are expected to come from one folder. The folder "a/b/" gives "a/b", the files "a/x"
    // and "a/y" give "a", and files at the top give none.
    if (entries.size() == 1 && entries.first()->isFolder()) {
        location = withoutTrailingSlash(entries.first()->id);
    } else {
        const QString parent = withoutTrailingSlash(entryParentKey(*entries.first()));
        if (!parent.isEmpty())
            location = parent;
    }
    if (location && location->isEmpty())
        location.reset();

    // Any encryption key counts here, whichever cipher version the profile uses. Thumbnails of
    // encrypted profiles are left out of this request; their keys are fetched in
    // createHostedShareLink.
    const bool encrypted = profile.encryptionKey.has_value();
    OrderedSet objects;
    OrderedSet thumbnails;
    for (const auto &entry : entries) {
        objects.add(entry->id);
        if (entry->isFolder())
            continue;
        if (!entry->etag || entry->etag->isEmpty())
            throw SharingError(etagMissing(entry->displayName()));
        const QString path = entry->filePath.value_or(entry->id);
        if (!encrypted && canMakeThumbnail(lowerExtensionOf(path)))
            thumbnails.add(plainThumbnailKey(entry->id, path, *entry->etag));
    }

    // Created at the first folder, so a selection of files alone needs no S3 client.
    std::optional<S3Client> client;
    for (const auto &entry : entries) {
        if (!entry->isFolder())
            continue;
        if (!client)
            client.emplace(S3Client::fromProfile(profile));
        // Ending the prefix in a slash keeps "photos-old/" out of a share of "photos".
        const QString prefix = withoutTrailingSlash(entry->id) + QLatin1Char('/');
        for (const S3ObjectInfo &object : client->listAllObjects(profile.bucketName, prefix)) {
            if (!object.key)
                continue;
            const QString key = *object.key;
            const QString path = names.decrypt(key);
            // Checked on the decrypted path, because the stored key may be encrypted.
            if (path.endsWith(QStringLiteral("/.blank")))
                continue;
            objects.add(key);
            if (!encrypted && canMakeThumbnail(lowerExtensionOf(path))) {
                // A listed file needs its etag only for a thumbnail, unlike a selected file, which
                // must always have one.
                if (object.eTag.isEmpty())
                    throw SharingError(etagMissing(path.section(QLatin1Char('/'), -1)));
                thumbnails.add(plainThumbnailKey(key, path, object.eTag));
            }
            // The folders between the object and the share's location (or the top).
            QString ancestor = key;
            // Climbs one folder at a time. With location "a", the key "a/b/c/d.jpg" adds "a/b/c"
            // and "a/b", then stops at "a", which does not start with "a/". Without a location it
            // climbs until no slash is left. Files of one folder repeat the same ancestors, which
            // the set absorbs.
            for (;;) {
                const auto slash = ancestor.lastIndexOf(QLatin1Char('/'));
                if (slash <= 0)
                    break;
                ancestor = ancestor.left(slash);
                if (ancestor == QLatin1String(".") || ancestor == QLatin1String("/"))
                    break;
                if (location && !ancestor.startsWith(*location + QLatin1Char('/')))
                    break;
                objects.add(ancestor);
            }
        }
    }

    HostedShareRequest request;
    // Files, folders and thumbnails go out as one list, with the thumbnails last.
    QStringList covered = objects.items();
    covered += thumbnails.items();
    request.body.insert(QStringLiteral("objects"), QJsonArray::fromStringList(covered));
    if (encrypted) {
        // The plain key stays in the returned struct for the caller, while the body gets only the
        // wrapped form.
        request.shareKey = newShareKey();
        request.wrappedShareKey
            = QString::fromLatin1(wrapKey(*request.shareKey, shareOwnerDataKey(profile)).toBase64());
        request.body.insert(QStringLiteral("wrappedShareKey"), *request.wrappedShareKey);
    }
    // Without a time the field is left out instead of being sent as null.
    if (validUntil)
        request.body.insert(QStringLiteral("validUntil"), validUntil->toUTC().toString(Qt::ISODateWithMs));
    if (location)
        request.body.insert(QStringLiteral("shareLocation"), *location);
    return request;
}

QString createHostedShareLink(const HostedLinksApi &api, const StorageProfile &profile,
    const FileEntryList &entries, const std::optional<QDateTime> &validUntil, const QString &webAppOrigin)
{
    const HostedShareRequest request = hostedShareRequest(profile, entries, validUntil);
    const QJsonObject reply = api.createLink(request.body.toJson());
    const QJsonValue shareIdValue = reply.value(QStringLiteral("shareId"));
    // Checked before the key stage, since both the records and the clean-up need the id.
    if (!shareIdValue.isString() || shareIdValue.toString().isEmpty())
        throw SharingError(QStringLiteral("The server's reply has no shareId"));
    const QString shareId = shareIdValue.toString();
    // Links of unencrypted profiles are finished at this point and have no keys to store.
    if (request.shareKey) {
        try {
            QList<ShareKeyRecord> records = buildShareKeyRecords(
                profile, reply.value(QStringLiteral("files")).toArray(), false, request.shareKey, shareId);
            // The file records must exist first, because the thumbnail keys are fetched for them.
            // Both kinds are then stored in a single call.
            records += fetchThumbnailShareKeys(api, profile, records, request.shareKey);
            api.storeLinkKeys(shareKeyRecordsBody(records));
        } catch (const std::exception &error) {
            // The text is taken before the clean-up, so the first failure is still reported if the
            // deletion fails as well.
            const QString reason = sharingErrorText(error);
            try {
                // Without its key records the link could not be opened, so it is removed. The two
                // messages tell the user whether it is gone or must be deleted by hand.
                api.deleteLink(shareId);
            } catch (const std::exception &) {
                throw SharingError(QStringLiteral("The link was made but its keys could not be stored (")
                    + reason + QStringLiteral("). It cannot be opened: delete it on the Share links page."));
            }
            throw SharingError(QStringLiteral("The link's keys could not be stored (") + reason
                + QStringLiteral("), so the link was removed again."));
        }
    }
    QString path = QStringLiteral("/link/") + shareId;
    if (request.shareKey)
        path += QLatin1Char('#') + base64UrlEncode(*request.shareKey);
    return webAppOrigin + path;
}

// Returns only the path and fragment; the caller puts the origin in front. Unwrapping reverses the
// wrapKey step of hostedShareRequest, so it needs the profile whose key made the link. Without a
// wrapped key or a profile key the path has no fragment.
QString hostedShareLinkPath(
    const QString &shareId, const StorageProfile &profile, const std::optional<QByteArray> &wrappedShareKey)
{
    QString path = QStringLiteral("/link/") + shareId;
    if (wrappedShareKey && profile.encryptionKey) {
        const QByteArray key = unwrapKey(*wrappedShareKey, shareOwnerDataKey(profile));
        const QString text = base64UrlEncode(key);
        if (!text.isEmpty())
            path += QLatin1Char('#') + text;
    }
    return path;
}

// Strict about the whole list: one malformed row throws, and no partial result is returned.
QList<HostedShareLink> parseHostedShareLinks(const QJsonArray &links, const StorageProfile &profile)
{
    const EntryNameDecoder names(profile);
    QList<HostedShareLink> rows;
    for (const QJsonValue &value : links) {
        const QJsonObject object = value.toObject();
        const QJsonValue shareId = object.value(QStringLiteral("shareId"));
        const QJsonValue createdAt = object.value(QStringLiteral("createdAt"));
        const QJsonValue count = object.value(QStringLiteral("numberOfFiles"));
        if (!value.isObject() || !shareId.isString() || !createdAt.isString() || !count.isDouble())
            throw SharingError(QStringLiteral("The server's list of links is malformed"));
        HostedShareLink row;
        row.shareId = shareId.toString();
        row.numberOfFiles = count.toInt();
        row.createdAt = QDateTime::fromString(createdAt.toString(), Qt::ISODateWithMs);
        if (!row.createdAt.isValid())
            throw SharingError(QStringLiteral("The server's list of links has a bad createdAt"));
        const QJsonValue wrapped = object.value(QStringLiteral("wrappedShareKey"));
        if (wrapped.isString()) {
            // By default Qt skips invalid Base64 characters, which would quietly give a wrong key,
            // so decoding is told to stop at the first one.
            auto bytes = QByteArray::fromBase64Encoding(
                wrapped.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes)
                throw SharingError(QStringLiteral("The server's list of links has a bad wrappedShareKey"));
            // Kept wrapped in the row; it is opened only when the link's path is built.
            row.wrappedShareKey = *bytes;
        } else if (!wrapped.isUndefined() && !wrapped.isNull()) {
            throw SharingError(QStringLiteral("The server's list of links is malformed"));
        }
        const QJsonValue location = object.value(QStringLiteral("shareLocation"));
        // The location was sent as a stored key, possibly encrypted, so it is decrypted for the
        // row. A missing or null one leaves the field unset.
        if (location.isString())
            row.shareLocation = names.decrypt(location.toString());
        else if (!location.isUndefined() && !location.isNull())
            throw SharingError(QStringLiteral("The server's list of links is malformed"));
        rows.append(row);
    }
    return rows;
}

// The locations are decrypted with this profile, so it should be the one the links were made with.
QList<HostedShareLink> listHostedShareLinks(const HostedLinksApi &api, const StorageProfile &profile)
{
    return parseHostedShareLinks(api.listLinks(), profile);
}

void deleteHostedShareLink(const HostedLinksApi &api, const QString &shareId)
{
    api.deleteLink(shareId);
}

} // namespace halvane
