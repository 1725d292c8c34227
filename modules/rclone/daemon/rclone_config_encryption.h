#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvane {

// The secure-store key of the password that encrypts the app's rclone configuration file.
inline constexpr char kRcloneConfigPasswordKey[] = "rcloneConfigPassword";

// Whether the text is a configuration in rclone's own encrypted form ("RCLONE_ENCRYPT_V0:").
bool isEncryptedRcloneConfig(const QByteArray &content);

// The configuration in rclone's encrypted form, as "rclone config" writes it with a
// configuration password: NaCl secretbox under SHA-256("[" + password + "][rclone-config]").
// rclone reads it with RCLONE_CONFIG_PASS and keeps it encrypted on every save.
QByteArray encryptRcloneConfig(const QByteArray &plain, const QString &password);

// The plain configuration of an encrypted one; none for a wrong password or a damaged file.
std::optional<QByteArray> decryptRcloneConfig(const QByteArray &content, const QString &password);

// Encrypts the file in place when it is still plain (atomically, mode 0600). Throws RcloneError.
void encryptRcloneConfigFile(const QString &path, const QString &password);

// The configuration password from the secure store, made there on first use; none when the
// secure store is not in use or does not answer (then the file stays as rclone writes it).
// Blocks (the keyring): call on a worker.
std::optional<QString> rcloneConfigPasswordFromSecureStore();

} // namespace halvane
