/*
 * Translates paths between their stored and readable forms for one profile. An EntryNameDecoder
 * reads the profile's encryption settings once, and the free functions wrap it for single calls.
 */
#include "browser/entries/entry_names.h"

#include "crypto/name_cipher.h"
#include "profiles/profile_encryption.h"
#include "profiles/profile_state.h"

namespace halvane {

bool isShareLinkProfile(const StorageProfile &profile)
{
    return profile.encryptionKey == QLatin1String(kShareLinkKeyMarker);
}

EntryNameDecoder::EntryNameDecoder(const StorageProfile &profile)
    : m_config(encryptionConfigOf(profile))
    , m_shareLink(isShareLinkProfile(profile))
{
    // Without name encryption m_cipher stays null, which decrypt and encrypt take as the sign to
    // return the path unchanged.
    if (m_config && m_config->filepathEncryptionEnabled)
        m_cipher = std::make_shared<const NameCipher>(nameKey(*m_config), nameTweak(*m_config));
}

EntryNameDecoder EntryNameDecoder::current()
{
    return EntryNameDecoder(currentProfile());
}

QString EntryNameDecoder::decrypt(const QString &path, const std::optional<QString> &shareKey) const
{
    // A share key takes precedence over the path, which is then not read, and over m_cipher.
    if (shareKey)
        return decryptPathForShareId(*shareKey, m_config.value_or(EncryptionConfig {}));
    return m_cipher ? m_cipher->decryptPath(path) : path;
}

QString EntryNameDecoder::encrypt(const QString &path) const
{
    return m_cipher ? m_cipher->encryptPath(path) : path;
}

QString decryptKey(const QString &key, const EntryNameDecoder *names)
{
    // Without a decoder this builds a new one per call, so loops should pass theirs in.
    return names ? names->decrypt(key) : EntryNameDecoder::current().decrypt(key);
}

QString decryptPathForProfile(
    const QString &path, const StorageProfile &profile, const std::optional<QString> &shareId)
{
    return EntryNameDecoder(profile).decrypt(path, shareId);
}

QString encryptPathForProfile(const QString &path, const StorageProfile &profile)
{
    return EntryNameDecoder(profile).encrypt(path);
}

} // namespace halvane
