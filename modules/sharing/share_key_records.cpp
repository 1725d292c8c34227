#include "sharing/share_key_records.h"

#include "browser/entries/entry_names.h"
#include "crypto/name_cipher.h"
#include "media/media_cache.h"
#include "profiles/profile_encryption.h"
#include "sharing/hosted_links_api.h"
#include "sharing/share_keys.h"
#include "sharing/sharing_error.h"

#include <QFileInfo>
#include <QHash>

namespace halvane {

namespace {

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    throw SharingError(QStringLiteral("The key \"%1\" of a shared object is not a text").arg(key));
}

QByteArray decodeHexStrict(const QString &text)
{
    if (text.size() % 2 != 0)
        throw SharingError(QStringLiteral("Invalid input length, must be even."));
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            throw SharingError(QStringLiteral("Invalid hex text"));
    }
    return QByteArray::fromHex(text.toLatin1());
}

QByteArray decodeBase64Exact(const QString &text)
{
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw SharingError(QStringLiteral("Invalid base64 text"));
    return *result;
}

QString lowerExtension(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    QString trimmed = name;
    while (trimmed.startsWith(QLatin1Char('.')))
        trimmed.remove(0, 1);
    const auto dot = trimmed.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : trimmed.mid(dot + 1).toLower();
}

} // namespace

OrderedJsonObject ShareKeyRecord::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("objectKey"), objectKey);
    json.insert(QStringLiteral("shareId"), shareId);
    json.insert(QStringLiteral("encryptedObjectKey"), encryptedObjectKey);
    if (versionId)
        json.insert(QStringLiteral("versionId"), *versionId);
    if (thumbKey)
        json.insert(QStringLiteral("thumbKey"), *thumbKey);
    if (wrappedShareKey)
        json.insert(QStringLiteral("wrappedShareKey"), *wrappedShareKey);
    if (wrappedCek)
        json.insert(QStringLiteral("wrappedCek"), *wrappedCek);
    json.insert(QStringLiteral("isThumb"), isThumb);
    return json;
}

QByteArray shareKeyRecordsBody(const QList<ShareKeyRecord> &records)
{
    QList<QByteArray> items;
    for (const auto &record : records)
        items.append(record.toJson().toJson());
    return OrderedJsonObject().insertRaw(QStringLiteral("keys"), jsonArrayOf(items)).toJson();
}

QList<ShareKeyRecord> buildShareKeyRecords(const StorageProfile &profile, const QJsonArray &descriptions,
    bool isThumb, const std::optional<QByteArray> &shareKey, const std::optional<QString> &defaultShareId)
{
    const QByteArray dataKey = shareOwnerDataKey(profile);
    const auto config = encryptionConfigOf(profile);
    QList<ShareKeyRecord> records;
    records.reserve(descriptions.size());
    for (const QJsonValue &value : descriptions) {
        if (!value.isObject())
            throw SharingError(QStringLiteral("A shared object description is not an object"));
        const QJsonObject description = value.toObject();
        const auto objectKey = optionalText(description, QStringLiteral("objectKey"));
        if (!objectKey)
            throw SharingError(QStringLiteral("A shared object description has no objectKey"));
        const auto eTag = optionalText(description, QStringLiteral("eTag"));
        const auto shareId = optionalText(description, QStringLiteral("shareId"));
        const auto wrappedShareKey = optionalText(description, QStringLiteral("wrappedShareKey"));
        const auto wrappedCek = optionalText(description, QStringLiteral("wrappedCek"));
        const auto versionId = optionalText(description, QStringLiteral("versionId"));
        const auto shareLocation = optionalText(description, QStringLiteral("shareLocation"));

        ShareKeyRecord record;
        record.objectKey = *objectKey;
        if (shareId)
            record.shareId = *shareId;
        else if (defaultShareId)
            record.shareId = *defaultShareId;
        else
            throw SharingError(QStringLiteral("A shared object description has no shareId"));

        QString path = *objectKey;
        if (shareLocation && path.startsWith(*shareLocation + QLatin1Char('/')))
            path = path.mid(shareLocation->size() + 1);
        path = decryptPathForConfig(path, config);

        QByteArray key;
        if (shareKey)
            key = *shareKey;
        else if (wrappedShareKey)
            key = unwrapKey(decodeBase64Exact(*wrappedShareKey), dataKey);
        else
            throw SharingError(QStringLiteral("A shared object description has no wrappedShareKey"));

        record.encryptedObjectKey = encryptPath(path, key, shareKeyTweak(key));
        record.versionId = versionId;
        record.isThumb = isThumb;
        record.wrappedShareKey = wrappedShareKey;
        if (eTag && canMakeThumbnail(lowerExtension(path))) {
            FileEntry thumbOf;
            thumbOf.id = *objectKey;
            thumbOf.filePath = path;
            thumbOf.etag = *eTag;
            record.thumbKey = encryptPathForConfig(remoteThumbnailKey(thumbOf, false, true), config);
        }
        if (wrappedCek && !wrappedCek->isEmpty()) {
            const QByteArray contentKey = unwrapKey(decodeHexStrict(*wrappedCek), dataKey);
            record.wrappedCek = QString::fromLatin1(wrapKey(contentKey, key).toHex());
        }
        records.append(record);
    }
    return records;
}

QList<ShareKeyRecord> fetchThumbnailShareKeys(const HostedLinksApi &api, const StorageProfile &profile,
    const QList<ShareKeyRecord> &records, const std::optional<QByteArray> &shareKey)
{
    QStringList order;
    QHash<QString, ShareKeyRecord> byThumb;
    for (const auto &record : records) {
        if (!record.thumbKey)
            continue;
        if (!byThumb.contains(*record.thumbKey))
            order.append(*record.thumbKey);
        byThumb.insert(*record.thumbKey, record);
    }
    if (order.isEmpty())
        return {};
    QJsonArray files = api.wrappedKeys(order);
    for (qsizetype i = 0; i < files.size(); ++i) {
        QJsonObject file = files.at(i).toObject();
        const QString objectKey = file.value(QStringLiteral("objectKey")).toString();
        const auto owner = byThumb.constFind(objectKey);
        if (owner == byThumb.constEnd())
            throw SharingError(QStringLiteral("The server named a thumbnail that was not asked for"));
        file.insert(QStringLiteral("shareId"), owner->shareId);
        if (owner->wrappedShareKey)
            file.insert(QStringLiteral("wrappedShareKey"), *owner->wrappedShareKey);
        else
            file.remove(QStringLiteral("wrappedShareKey"));
        files.replace(i, file);
    }
    return buildShareKeyRecords(profile, files, true, shareKey);
}

void rewrapPendingShareKeys(const HostedLinksApi &api, const StorageProfile &profile)
{
    if (!profile.encryptionKey || !profile.managedUserId)
        return;
    QList<ShareKeyRecord> records = buildShareKeyRecords(profile, api.pendingRewrapKeys());
    if (records.isEmpty())
        return;
    records += fetchThumbnailShareKeys(api, profile, records);
    api.storeLinkKeys(shareKeyRecordsBody(records));
}

} // namespace halvane
