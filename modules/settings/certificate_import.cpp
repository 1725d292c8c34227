/*
 * Imports and removes a custom certificate authority, which lives in three places: the application
 * settings, the process's installed trust context and a PEM file for rclone. An import checks the
 * text fully before it changes anything, then stores the setting, writes the file and installs the
 * trust last. The signature helpers parse the PEM text with OpenSSL and serve both as that check
 * and as the source of the subtitle.
 */
#include "settings/certificate_import.h"

#include "core/network/trusted_ca_context.h"
#include "core/settings/app_settings.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace halvane {

QString certificateSignatureText(const QString &pem)
{
    const QByteArray bytes = pem.toUtf8();
    // The BIO reads from bytes without copying, so bytes is declared first and outlives it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(bytes.constData(), int(bytes.size())), &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
    // A failed parse leaves entries in the thread's OpenSSL error queue, where a later call could
    // take them for its own.
    ERR_clear_error();
    if (!cert)
        throw CertificateImportError("The text holds no X.509 certificate");
    // Borrowed from cert, not owned; the bytes are copied into value before cert is freed.
    const ASN1_BIT_STRING *signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert.get());
    if (!signature)
        throw CertificateImportError("The certificate has no signature");
    const QByteArray value(
        reinterpret_cast<const char *>(ASN1_STRING_get0_data(signature)), ASN1_STRING_length(signature));
    return QString::fromLatin1(value.toHex(':'));
}

std::optional<QString> certificateSubtitle(const std::optional<QString> &pem)
{
    if (!pem)
        return std::nullopt;
    try {
        // 52 characters are 17 groups of two digits and a colon, plus one more digit.
        return QStringLiteral("Signature: ") + certificateSignatureText(*pem).left(52)
            + QStringLiteral("...");
    } catch (const CertificateImportError &) {
        return std::nullopt;
    }
}

void importCertificateAuthority(
    AppSettings &settings, const QByteArray &fileBytes, const QString &rcloneCertPath)
{
    if (fileBytes.isEmpty())
        throw CertificateImportError("Provided file is empty.");
    const auto fail = [](const QString &why) {
        throw CertificateImportError(("Loading certificate has failed: " + why).toStdString());
    };
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(fileBytes);
    if (decoder.hasError())
        fail(QStringLiteral("The file is not UTF-8 text"));
    const QString pem = extractPemCertificates(text);
    std::shared_ptr<const TrustedCaContext> context;
    try {
        // Called only for its exception when no certificate can be parsed; the text is not used.
        certificateSignatureText(pem);
        context = std::make_shared<const TrustedCaContext>(pem);
    } catch (const std::exception &error) {
        fail(QString::fromUtf8(error.what()));
    }
    // Kept so that a failed file write can put the old setting back.
    const std::optional<QString> previous = settings.customSSLCertificateAuthority();
    try {
        settings.setCustomSSLCertificateAuthority(pem);
    } catch (const std::exception &error) {
        fail(QString::fromUtf8(error.what()));
    }
    // Only the certificates reach rclone's file: a private key picked with them stays out.
    QSaveFile file(rcloneCertPath);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // at any of these three steps leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(pem.toUtf8() + '\n') < 0 || !file.commit()) {
        const QString why
            = QStringLiteral("Cannot write ") + rcloneCertPath + QStringLiteral(": ") + file.errorString();
        settings.setCustomSSLCertificateAuthority(previous);
        fail(why);
    }
    TrustedCaContext::install(context);
}

// The setting and the trust go first, so they are already gone if deleting the file throws.
void resetCertificateAuthority(AppSettings &settings, const QString &rcloneCertPath)
{
    settings.setCustomSSLCertificateAuthority(std::nullopt);
    TrustedCaContext::remove();
    QFile file(rcloneCertPath);
    if (file.exists() && !file.remove())
        throw std::runtime_error(
            ("Cannot delete " + rcloneCertPath + ": " + file.errorString()).toStdString());
}

} // namespace halvane
