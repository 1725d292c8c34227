#pragma once

#include "browser/file_entry.h"
#include "profiles/storage_profile.h"
#include "sharing/ordered_json.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

class HostedLinksApi;

// One row of the links page.
struct HostedShareLink
{
    QString shareId;
    int numberOfFiles = 0;
    // Decrypted for display.
    std::optional<QString> shareLocation;
    std::optional<QByteArray> wrappedShareKey;
    QDateTime createdAt;

    bool operator==(const HostedShareLink &) const = default;
};

// The body of POST "/api/links" and what the link is made of, before the request.
struct HostedShareRequest
{
    OrderedJsonObject body;
    // Set for an encrypted profile.
    std::optional<QByteArray> shareKey;
    std::optional<QString> wrappedShareKey;
};

// The location, the ordered object and thumbnail sets (folders listed recursively with their
// ancestors) and, for an encrypted profile, a new share key wrapped under the data key.
// Blocking (listing, key derivation): call it on a worker.
HostedShareRequest hostedShareRequest(
    const StorageProfile &profile, const FileEntryList &entries, const std::optional<QDateTime> &validUntil);

// Makes the link on the API, then stores the share-key records of an encrypted profile. When the
// records cannot be stored the half-made link is deleted again, so no link is left that cannot
// be opened; the failure then says so. Gives the link text. Blocking.
QString createHostedShareLink(const HostedLinksApi &api, const StorageProfile &profile,
    const FileEntryList &entries, const std::optional<QDateTime> &validUntil, const QString &webAppOrigin);

// "/link/" + id, with "#" + base64url of the share key when the wrapped key is given and the
// profile is encrypted. Throws when the wrapped key does not open under the data key.
QString hostedShareLinkPath(
    const QString &shareId, const StorageProfile &profile, const std::optional<QByteArray> &wrappedShareKey);

// The rows of a "links" reply; a missing key or a wrong type fails the whole list.
QList<HostedShareLink> parseHostedShareLinks(const QJsonArray &links, const StorageProfile &profile);
QList<HostedShareLink> listHostedShareLinks(const HostedLinksApi &api, const StorageProfile &profile);
void deleteHostedShareLink(const HostedLinksApi &api, const QString &shareId);

} // namespace halvane
