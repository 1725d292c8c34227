/*
 * Turns the key text of a received link and the hosted endpoint into a StorageProfile. The profile
 * is first built without a key and passed through the endpoint parser, and only then is the key
 * decoded and matched by its byte length to a set of cipher fields. Text that cannot be decoded
 * throws, while a decoded key of another length is only logged.
 */
#include "sharing/share_link_profile.h"

#include "browser/entries/entry_names.h"
#include "core/logging/logger.h"
#include "profiles/endpoint_parser.h"
#include "sharing/share_keys.h"
#include "sharing/sharing_error.h"

namespace halvane {

QByteArray base64UrlDecode(const QString &text)
{
    QByteArray standard = text.toLatin1();
    standard.replace('-', '+').replace('_', '/');
    // The abort option makes a bad character fail the decoding instead of being skipped. The
    // unchanged text is searched for "+" and "/" because after the replacement they look the same
    // as "-" and "_".
    auto decoded = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('/')))
        throw SharingError(QStringLiteral("The link's key is not valid base64url text"));
    return *decoded;
}

StorageProfile shareLinkProfile(const QString &keyText, const QString &hostedStorageEndpoint)
{
    StorageProfile profile(QStringLiteral("bucket"), QStringLiteral("keyId"),
        QStringLiteral("applicationKey"), hostedStorageEndpoint);
    profile = parseEndpointIntoProfile(profile);
    if (keyText.isEmpty())
        return profile;
    const QByteArray key = base64UrlDecode(keyText);
    if (key.size() == kShareKeySize) {
        profile.encryptionKey = QString::fromLatin1(kShareLinkKeyMarker);
        profile.v2CipherEnabled = true;
        profile.rcloneDataKey = key;
        profile.rcloneNameKey = key;
        profile.rcloneNameTweak = shareKeyTweak(key);
        profile.filepathEncryptionEnabled = true;
    } else if (key.size() == 80) {
        profile.encryptionKey = QString::fromLatin1(kShareLinkKeyMarker);
        profile.v2CipherEnabled = false;
        profile.rcloneDerivedKey = key;
        profile.filepathEncryptionEnabled = true;
    } else {
        Logger::get(QString::fromLatin1(kInstanceLoggerName))
            .warning(QStringLiteral("Invalid decryption key length: %1;").arg(key.size()));
    }
    return profile;
}

} // namespace halvane
