#include "core/network/trusted_ca_context.h"

#include "core/network/trusted_ca_store.h"

#include <QMutex>
#include <QRegularExpression>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <vector>

namespace halvane {

namespace {

QMutex installedMutex;
std::shared_ptr<const TrustedCaContext> installedContext;

struct X509Free
{
    void operator()(X509 *cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

std::vector<X509Ptr> parseCertificates(const QByteArray &pem)
{
    std::vector<X509Ptr> certs;
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio)
        return certs;
    while (X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        certs.emplace_back(cert);
    BIO_free(bio);
    ERR_clear_error(); // the loop ends on a "no start line" error
    return certs;
}

CURLcode addCertificates(CURL *, void *sslContext, void *user)
{
    // The built-in roots stay: certificates are added to the store curl already loaded.
    const auto *context = static_cast<const TrustedCaContext *>(user);
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    for (const auto &cert : parseCertificates(context->pemBytes()))
        X509_STORE_add_cert(store, cert.get());
    ERR_clear_error(); // a certificate already in the store is not a failure
    return CURLE_OK;
}

} // namespace

TrustedCaContext::TrustedCaContext(const QString &pem)
    : m_pem(pem)
{
    if (parseCertificates(m_pem.toUtf8()).empty())
        throw TlsError("No usable certificate found in the PEM text (CERT_NO_CERTIFICATES)");
}

void TrustedCaContext::install(std::shared_ptr<const TrustedCaContext> context)
{
    QMutexLocker lock(&installedMutex);
    installedContext = std::move(context);
}

void TrustedCaContext::remove()
{
    QMutexLocker lock(&installedMutex);
    installedContext.reset();
}

std::shared_ptr<const TrustedCaContext> TrustedCaContext::installed()
{
    QMutexLocker lock(&installedMutex);
    return installedContext;
}

void installTrustedCa(CURL *curl, const std::shared_ptr<const TrustedCaContext> &context)
{
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addCertificates);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<TrustedCaContext *>(context.get()));
}

QString extractPemCertificates(const QString &text)
{
    static const QRegularExpression block(
        QStringLiteral("-----BEGIN CERTIFICATE-----[\\s\\S]*?-----END CERTIFICATE-----"));
    QString out;
    auto it = block.globalMatch(text);
    while (it.hasNext()) {
        out += it.next().captured(0);
        out += QStringLiteral("\n\n");
    }
    return out.trimmed();
}

} // namespace halvane
