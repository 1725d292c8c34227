#pragma once

#include "crypto/encryption_config.h"
#include "profiles/storage_profile.h"

#include <QString>

#include <memory>
#include <optional>

namespace halvane {

class NameCipher;

// The encryption-password field of a temporary share-link profile.
inline constexpr char kShareLinkKeyMarker[] = "!LINK_KEYS_GIVEN_DIRECTLY!476";
bool isShareLinkProfile(const StorageProfile &profile);

// The path ciphers of one profile, with the name cipher built once for a whole listing.
// Copies share the cipher. Building one derives the name key when the profile stores no key
// material, which is refused on the UI thread; listings build theirs on their worker.
class EntryNameDecoder
{
public:
    // Names pass unchanged.
    EntryNameDecoder() = default;
    explicit EntryNameDecoder(const StorageProfile &profile);
    // Of the current profile; throws NoCurrentProfileError when none is selected.
    static EntryNameDecoder current();

    bool encryptsNames() const { return m_cipher != nullptr; }
    bool isShareLink() const { return m_shareLink; }
    // A segment that does not decrypt stays as it is. With a share key, the share key's path is
    // decrypted instead, under the profile's stored name key and tweak (CryptoError without them).
    QString decrypt(const QString &path, const std::optional<QString> &shareKey = std::nullopt) const;
    QString encrypt(const QString &path) const;

private:
    std::shared_ptr<const NameCipher> m_cipher;
    std::optional<EncryptionConfig> m_config;
    bool m_shareLink = false;
};

// The key decrypted by the given decoder, or by the current profile's when none is given.
QString decryptKey(const QString &key, const EntryNameDecoder *names);

QString decryptPathForProfile(
    const QString &path, const StorageProfile &profile, const std::optional<QString> &shareId = std::nullopt);
QString encryptPathForProfile(const QString &path, const StorageProfile &profile);

} // namespace halvane
