#pragma once

#include "core/settings/shared_enums.h"
#include "storage/object_store_id_hash.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvane {

// A photo album the user decided about ("SelectableAlbum"); id is the same text as albumId.
struct SelectableAlbum
{
    QString albumId;
    std::optional<QDateTime> backupStartDate;
    std::optional<QDateTime> lastBackup;
    QString name;
    std::optional<QString> profileId;
    BackupSelection selection = BackupSelection::none;

    QString id() const { return albumId; }
    qint64 objectId() const { return objectStoreIdHash(id()); }
    bool operator==(const SelectableAlbum &) const = default;
};

} // namespace halvane
