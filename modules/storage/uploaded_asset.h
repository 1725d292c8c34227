#pragma once

#include "storage/object_store_id_hash.h"

#include <QString>

#include <optional>

namespace halvane {

// A photo asset that the backup has uploaded ("UploadedAsset"); id is the same text as assetId.
struct UploadedAsset
{
    QString assetId;
    std::optional<bool> hasLivePhotoVideoUploaded;
    std::optional<QString> profileId;

    QString id() const { return assetId; }
    qint64 objectId() const { return objectStoreIdHash(id()); }
    bool operator==(const UploadedAsset &) const = default;
};

} // namespace halvane
