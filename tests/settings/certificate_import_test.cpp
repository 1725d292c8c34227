#include "settings/certificate_import.h"

#include "core/network/http_client.h"
#include "core/network/trusted_ca_context.h"
#include "core/settings/app_settings.h"
#include "core/settings/preferences_store.h"
#include "settings_fixture.h"
#include "support/local_http_server.h"
#include "support/peer_process.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace halvane;
using namespace halvane::test;

namespace {

class CertificateImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = makeTempDir(QStringLiteral("cert"));
        prefsPath = dir + QStringLiteral("/shared_preferences.json");
        settings.loadAppSettings(PreferencesStore::open(prefsPath));
        makeSelfSignedCertificate(dir + QStringLiteral("/cert.pem"), dir + QStringLiteral("/key.pem"));
        makeSelfSignedCertificate(dir + QStringLiteral("/second.pem"), dir + QStringLiteral("/second.key"));
        certificate = readFile(dir + QStringLiteral("/cert.pem"));
        rcloneCrt = dir + QStringLiteral("/rclone.crt");
    }
    void TearDown() override { TrustedCaContext::remove(); }

    // The signature value as `openssl x509 -text` prints it, in one line.
    QString opensslSignature(const QString &pemFile) const
    {
        const ProcessResult text = runProcess(QStringLiteral("openssl"),
            { QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-text"),
                QStringLiteral("-in"), pemFile });
        EXPECT_EQ(text.exitCode, 0);
        const QString out = QString::fromUtf8(text.out);
        // The last "Signature Value:" block is the certificate's own signature.
        const qsizetype at = out.lastIndexOf(QStringLiteral("Signature Value:"));
        EXPECT_GE(at, 0);
        QString hex = out.mid(at + 16);
        hex.remove(QRegularExpression(QStringLiteral("\\s")));
        return hex;
    }

    QString dir;
    QString prefsPath;
    QString rcloneCrt;
    QByteArray certificate;
    AppSettings settings;
};

} // namespace

TEST_F(CertificateImportTest, TheSubtitleShowsTheSignatureOpensslPrints)
{
    const QString signature = certificateSignatureText(QString::fromLatin1(certificate));
    EXPECT_EQ(signature, opensslSignature(dir + QStringLiteral("/cert.pem")));
    const std::optional<QString> subtitle = certificateSubtitle(QString::fromLatin1(certificate));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(*subtitle, QStringLiteral("Signature: ") + signature.left(52) + QStringLiteral("..."));
    EXPECT_EQ(subtitle->size(), 11 + 52 + 3);
    EXPECT_EQ(certificateSubtitle(std::nullopt), std::nullopt);
}

TEST_F(CertificateImportTest, OnlyTheCertificatesOfThePickedFileAreKept)
{
    // A file with a key between two certificates, as a server's bundle often is.
    const QByteArray picked = certificate + readFile(dir + QStringLiteral("/key.pem"))
        + readFile(dir + QStringLiteral("/second.pem"));
    importCertificateAuthority(settings, picked, rcloneCrt);

    const QByteArray written = readFile(rcloneCrt);
    EXPECT_FALSE(written.contains("PRIVATE KEY"));
    EXPECT_EQ(written.count("-----BEGIN CERTIFICATE-----"), 2);
    const QString stored = *settings.customSSLCertificateAuthority();
    EXPECT_FALSE(stored.contains(QStringLiteral("PRIVATE KEY")));
    EXPECT_TRUE(stored.contains(QStringLiteral("-----END CERTIFICATE-----\n\n-----BEGIN CERTIFICATE-----")));
    EXPECT_EQ(preferenceAsPythonSees(prefsPath, QStringLiteral("customSSLCertificateAuthority")), stored);
    ASSERT_TRUE(TrustedCaContext::installed());
    EXPECT_EQ(TrustedCaContext::installed()->pem(), stored);
}

TEST_F(CertificateImportTest, BadFilesChangeNothing)
{
    importCertificateAuthority(settings, certificate, rcloneCrt);
    const QByteArray before = readFile(rcloneCrt);
    const auto message = [&](const QByteArray &bytes) {
        try {
            importCertificateAuthority(settings, bytes, rcloneCrt);
        } catch (const CertificateImportError &error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("imported");
    };
    EXPECT_EQ(message({}), QStringLiteral("Provided file is empty."));
    EXPECT_TRUE(message(readFile(dir + QStringLiteral("/key.pem")))
                    .startsWith(QStringLiteral("Loading certificate has failed: ")));
    EXPECT_TRUE(message(QByteArray("\xff\xfe not utf-8"))
                    .startsWith(QStringLiteral("Loading certificate has failed: ")));
    EXPECT_EQ(readFile(rcloneCrt), before);
    EXPECT_EQ(settings.customSSLCertificateAuthority(), QString::fromLatin1(certificate).trimmed());
}

TEST_F(CertificateImportTest, ResetForgetsEverythingAndTwiceIsNoError)
{
    importCertificateAuthority(settings, certificate, rcloneCrt);
    resetCertificateAuthority(settings, rcloneCrt);
    EXPECT_FALSE(QFile::exists(rcloneCrt));
    EXPECT_EQ(settings.customSSLCertificateAuthority(), std::nullopt);
    EXPECT_EQ(preferenceAsPythonSees(prefsPath, QStringLiteral("customSSLCertificateAuthority")),
        QStringLiteral("absent"));
    EXPECT_FALSE(TrustedCaContext::installed());
    EXPECT_NO_THROW(resetCertificateAuthority(settings, rcloneCrt));
}

TEST_F(CertificateImportTest, AnImportedCertificateIsTrustedByOurRequests)
{
    const quint16 port = freePort();
    PeerProcess server;
    // The peer launcher does not search PATH.
    server.start(QStringLiteral("/usr/bin/openssl"),
        { QStringLiteral("s_server"), QStringLiteral("-accept"), QStringLiteral("127.0.0.1:%1").arg(port),
            QStringLiteral("-cert"), dir + QStringLiteral("/cert.pem"), QStringLiteral("-key"),
            dir + QStringLiteral("/key.pem"), QStringLiteral("-www"), QStringLiteral("-quiet") },
        dir + QStringLiteral("/s_server.log"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return portAcceptsConnections(port) || !server.isRunning(); }, 10000));
    ASSERT_TRUE(server.isRunning()) << server.logTail().constData();
    HttpRequest request;
    request.url = QStringLiteral("https://127.0.0.1:%1/").arg(port).toLatin1();
    request.timeout = std::chrono::seconds(10);
    // The trust reaches clients made after the change (a client keeps its open connection).
    EXPECT_ANY_THROW(HttpClient().send(request));

    importCertificateAuthority(settings, certificate, rcloneCrt);
    EXPECT_EQ(HttpClient().send(request).status, 200);

    resetCertificateAuthority(settings, rcloneCrt);
    EXPECT_ANY_THROW(HttpClient().send(request));
}
