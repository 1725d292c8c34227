#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

namespace halvane {

class TlsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Trust built from a custom certificate authority: the built-in roots plus the certificates of
// one PEM text. Once installed, every HttpClient of the process trusts it.
class TrustedCaContext
{
public:
    // Throws TlsError when the text holds no usable certificate.
    explicit TrustedCaContext(const QString &pem);

    QString pem() const { return m_pem; }
    QByteArray pemBytes() const { return m_pem.toUtf8(); }

    static void install(std::shared_ptr<const TrustedCaContext> context);
    static void remove();
    static std::shared_ptr<const TrustedCaContext> installed();

private:
    QString m_pem;
};

// The certificate blocks of an imported file, each followed by a blank line, trimmed.
QString extractPemCertificates(const QString &text);

} // namespace halvane
