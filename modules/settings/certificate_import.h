#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace halvane {

class AppSettings;

// A failed import; the message is shown as it is.
class CertificateImportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The signature value of the first certificate of the PEM text as two-digit lower-case hex
// numbers joined by ":". Throws CertificateImportError when the text holds no certificate.
QString certificateSignatureText(const QString &pem);
// "Signature: " and the first 52 characters of the signature text, then "..."; none without a
// stored certificate (or one that does not parse).
std::optional<QString> certificateSubtitle(const std::optional<QString> &pem);

// Imports the picked file: keeps only its certificate blocks (a private key in the same file is
// dropped), stores them as the custom certificate authority, installs the process's trust from
// them and writes the same certificates to the rclone certificate file. Throws
// CertificateImportError "Provided file is empty." for no bytes, and
// "Loading certificate has failed: ..." for anything else; then nothing is changed.
void importCertificateAuthority(
    AppSettings &settings, const QByteArray &fileBytes, const QString &rcloneCertPath);
// Forgets the certificate, removes the process's trust and deletes the rclone certificate file
// (an absent file is no error; a file that cannot be deleted raises std::runtime_error).
void resetCertificateAuthority(AppSettings &settings, const QString &rcloneCertPath);

} // namespace halvane
