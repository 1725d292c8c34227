#pragma once

#include "profiles/storage_profile.h"
#include "s3/requests/s3_client.h"

#include <QMutex>
#include <QString>

#include <optional>

namespace halvane {

// The S3 side of the entry operations, made once at start-up and shared by the browser and the
// transfers. Its calls block: run them on a worker.
class StorageOperations
{
public:
    StorageOperations() = default;
    StorageOperations(const StorageOperations &) = delete;
    StorageOperations &operator=(const StorageOperations &) = delete;

    // The client of a profile, kept while the same profile is asked for, so the bucket regions it
    // learnt are kept too.
    S3Client clientFor(const StorageProfile &profile) const;

private:
    mutable QMutex m_mutex;
    mutable std::optional<QString> m_clientProfileId;
    mutable std::optional<S3Client> m_client;
};

} // namespace halvane
