#pragma once

#include "profiles/storage_profile.h"

#include "sharing/ordered_json.h"
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

class HostedLinksApi;

// One object of one share as the hosted API keeps it for the share key's holder: the object's
// path and content key, re-keyed under the share key.
struct ShareKeyRecord
{
    QString objectKey;
    QString shareId;
    QString encryptedObjectKey;
    std::optional<QString> versionId;
    std::optional<QString> thumbKey;
    // Standard base64, as the description held it.
    std::optional<QString> wrappedShareKey;
    // Lower-case hex of the 40-byte wrap under the share key.
    std::optional<QString> wrappedCek;
    bool isThumb = false;

    // The keys in their order, null ones left out; "isThumb" always.
    OrderedJsonObject toJson() const;
    bool operator==(const ShareKeyRecord &) const = default;
};

// {"keys": [...]} as sent to "/api/link-keys".
QByteArray shareKeyRecordsBody(const QList<ShareKeyRecord> &records);

// One record per description, in order; a batch is built completely or fails as a whole.
// Names are decrypted and thumbnail keys encrypted under the profile's own name cipher. Blocks
// (it may derive the profile's key): call it on a worker.
QList<ShareKeyRecord> buildShareKeyRecords(const StorageProfile &profile, const QJsonArray &descriptions,
    bool isThumb = false, const std::optional<QByteArray> &shareKey = std::nullopt,
    const std::optional<QString> &defaultShareId = std::nullopt);

// The records of the thumbnails of the given records, from "/api/get-wrapped-keys"; no request
// when none of them has a thumbnail.
QList<ShareKeyRecord> fetchThumbnailShareKeys(const HostedLinksApi &api, const StorageProfile &profile,
    const QList<ShareKeyRecord> &records, const std::optional<QByteArray> &shareKey = std::nullopt);

// One pass of the re-wrap job: the pending records completed and sent back. Does nothing for a
// profile that is not an encrypted hosted one.
void rewrapPendingShareKeys(const HostedLinksApi &api, const StorageProfile &profile);

} // namespace halvane
