#pragma once

#include <QString>

#include <optional>

namespace halvane {

// The keys of the store of sensitive settings that profiles own. Every call blocks and may run
// on any thread; failures raise SecureStorageError.
class ProfileKeyStore
{
public:
    static const QString profilesKey;
    static const QString selectedIdKey;
    // The single-profile key of earlier versions: removed whenever a profile is selected, never written.
    static const QString legacyCredentialsKey;

    std::optional<QString> readProfiles() const;
    void writeProfiles(const QString &json) const;
    std::optional<QString> readSelectedId() const;
    void writeSelectedId(const QString &id) const;
    void deleteSelectedId() const;
    void deleteLegacyCredentials() const;
};

} // namespace halvane
