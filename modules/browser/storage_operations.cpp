#include "browser/storage_operations.h"

#include "profiles/profile_identity.h"

namespace halvane {

S3Client StorageOperations::clientFor(const StorageProfile &profile) const
{
    const QString id = profileId(profile);
    QMutexLocker lock(&m_mutex);
    if (!m_client || m_clientProfileId != id) {
        m_client = S3Client::fromProfile(profile);
        m_clientProfileId = id;
    }
    return *m_client;
}

} // namespace halvane
