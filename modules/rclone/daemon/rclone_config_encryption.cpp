/*
 * Seals rclone configuration text with a password, opens it again, and applies the sealing to a
 * file on disk. Both directions take their key from the same helper and share one layout, so a
 * change to either must be made on both sides. A caller first asks the secure store for the
 * password and passes it to the file step only when there is one.
 */
#include "rclone/daemon/rclone_config_encryption.h"

#include "core/logging/logger.h"
#include "core/settings/secure_settings_store.h"
#include "core/settings/use_secure_storage_flag.h"
#include "rclone/daemon/rclone_daemon_info.h"
#include "rclone/daemon/rclone_error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

#include <sys/stat.h>

namespace halvane {

namespace {

constexpr char kEncryptedMarker[] = "RCLONE_ENCRYPT_V0:";

// NFKC comes first so that one password typed in different Unicode forms gives one key: a
// full-width "A" hashes like a plain one. The digest's 32 bytes are the key length that secretbox
// takes.
QByteArray configKey(const QString &password)
{
    return QCryptographicHash::hash(
        "[" + password.normalized(QString::NormalizationForm_KC).toUtf8() + "][rclone-config]",
        QCryptographicHash::Sha256);
}

} // namespace

bool isEncryptedRcloneConfig(const QByteArray &content)
{
    // The whole trimmed line must match, so CRLF files pass and a marker inside a longer value
    // does not count.
    for (const QByteArray &line : content.split('\n'))
        if (line.trimmed() == kEncryptedMarker)
            return true;
    return false;
}

QByteArray encryptRcloneConfig(const QByteArray &plain, const QString &password)
{
    if (sodium_init() < 0)
        throw RcloneError(QStringLiteral("The crypto library cannot start"));
    const QByteArray key = configKey(password);
    // The layout is nonce (24 bytes), MAC (16), ciphertext: 100 plain bytes give 140 sealed ones.
    // The nonce is drawn anew on each call, because secretbox must not meet one twice under the
    // same key.
    QByteArray sealed(
        crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()), nonce,
        reinterpret_cast<const unsigned char *>(key.constData()));
    return QByteArray("# Encrypted rclone configuration File\n\n") + kEncryptedMarker + '\n'
        + sealed.toBase64() + '\n';
}

std::optional<QByteArray> decryptRcloneConfig(const QByteArray &content, const QString &password)
{
    if (sodium_init() < 0)
        return std::nullopt;
    const qsizetype marker = content.indexOf(kEncryptedMarker);
    if (marker < 0)
        return std::nullopt;
    // sizeof counts the closing NUL, hence the - 1: the payload starts 18 characters after the
    // start of the marker.
    QByteArray encoded = content.mid(marker + qsizetype(sizeof(kEncryptedMarker)) - 1);
    encoded.replace('\n', "").replace('\r', "");
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A shorter payload would give plain a negative size below. Exactly 40 bytes is valid and
    // opens to an empty configuration.
    if (!decoded || decoded.decoded.size() < overhead)
        return std::nullopt;
    const QByteArray key = configKey(password);
    const auto *nonce = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    QByteArray plain(decoded.decoded.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
            nonce + crypto_secretbox_NONCEBYTES,
            quint64(decoded.decoded.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return std::nullopt;
    return plain;
}

void encryptRcloneConfigFile(const QString &path, const QString &password)
{
    QFile file(path);
    // A missing file counts as an empty configuration and is still written out encrypted.
    QByteArray plain;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw RcloneError(
                QStringLiteral("Cannot read the rclone configuration file: ") + file.errorString());
        plain = file.readAll();
        file.close();
    }
    // The password is not tried here, so a file sealed under another one stays as it is.
    if (isEncryptedRcloneConfig(plain))
        return;
    // The bytes go to a temporary file that replaces path at commit(), so a throw before that
    // leaves the old configuration in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw RcloneError(QStringLiteral("Cannot write the rclone configuration file: ") + out.errorString());
    ::fchmod(out.handle(), S_IRUSR | S_IWUSR);
    out.write(encryptRcloneConfig(plain, password));
    if (!out.commit())
        throw RcloneError(QStringLiteral("Cannot write the rclone configuration file: ") + out.errorString());
}

std::optional<QString> rcloneConfigPasswordFromSecureStore()
{
    // The fallback keeps secrets in a local file: a password beside the file it opens adds nothing.
    if (useSecureStorageFlag() == false)
        return std::nullopt;
    try {
        const SecureSettingsStore store;
        const QString key = QString::fromLatin1(kRcloneConfigPasswordKey);
        if (const auto stored = store.readSecureValue(key); stored && !stored->isEmpty())
            return stored;
        QByteArray raw(32, Qt::Uninitialized);
        randombytes_buf(raw.data(), size_t(raw.size()));
        const QString password = QString::fromLatin1(
            raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        // Stored before it is returned: if this throws, no file gets encrypted with a password
        // that was not kept.
        store.writeSecureValue(key, password);
        return password;
    } catch (const std::exception &error) {
        Logger::get(QLatin1String(kRcloneLoggerName))
            .warning(QStringLiteral(
                         "The rclone configuration stays unencrypted: the secure store does not answer: ")
                + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

} // namespace halvane
