#include "core/network/http_client.h"
#include "core/network/trusted_ca_context.h"

#include "support/serving_thread.h"
#include "support/test_env.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace halvane;
using namespace std::chrono_literals;

namespace {

// An in-process HTTP server on 127.0.0.1 for the client's tests.
class LocalServer
{
public:
    explicit LocalServer(httplib::Server *server = nullptr)
        : m_owned(server ? nullptr : new httplib::Server)
        , m_server(server ? server : m_owned.get())
    {
    }

    httplib::Server &server() { return *m_server; }
    void start() { m_port = m_serving.start(*m_server); }
    QByteArray url(const QByteArray &path, const char *scheme = "http") const
    {
        return QByteArray(scheme) + "://127.0.0.1:" + QByteArray::number(m_port) + path;
    }

private:
    std::unique_ptr<httplib::Server> m_owned;
    httplib::Server *m_server;
    test::ServingThread m_serving;
    int m_port = 0;
};

} // namespace

TEST(HttpClient, SendsMethodHeadersAndBodyAndReadsTheReply)
{
    LocalServer local;
    std::string seenPath, seenBody, seenAgent, seenType, seenLength;
    local.server().Put(R"(/.*)", [&](const httplib::Request &req, httplib::Response &res) {
        seenPath = req.target;
        seenBody = req.body;
        seenAgent = req.get_header_value("User-Agent");
        seenType = req.get_header_value("Content-Type");
        seenLength = req.get_header_value("Content-Length");
        res.status = 201;
        res.set_header("X-Amz-Meta-Mtime", "1700000000");
        res.set_content("stored", "text/plain");
    });
    local.start();

    HttpClient::setDefaultUserAgent("Halvane/9.9.9 (Linux)");
    HttpClient client;
    HttpRequest request;
    request.method = "PUT";
    // Dot segments and encoded bytes go out exactly as given: a signature covers them.
    request.url = local.url("/bucket/a/./b/../c%20d?x=1&x=2");
    request.body = "hello";
    const HttpResponse response = client.send(request);

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "stored");
    EXPECT_EQ(response.header("x-amz-meta-mtime"), "1700000000");
    EXPECT_EQ(seenPath, "/bucket/a/./b/../c%20d?x=1&x=2");
    EXPECT_EQ(seenBody, "hello");
    EXPECT_EQ(seenLength, "5");
    EXPECT_EQ(seenType, ""); // no form content type of libcurl's own
    EXPECT_EQ(seenAgent, "Halvane/9.9.9 (Linux)");
}

TEST(HttpClient, StreamsRequestAndResponseBodiesAndReusesItsConnection)
{
    LocalServer local;
    std::string received;
    std::atomic<int> connections { 0 };
    local.server().set_socket_options([&](socket_t) { ++connections; });
    local.server().Post("/upload", [&](const httplib::Request &req, httplib::Response &res) {
        received = req.body;
        res.set_content(std::string(300000, 'z'), "application/octet-stream");
    });
    local.start();

    HttpClient client;
    const QByteArray payload(200000, 'p');
    for (int round = 0; round < 3; ++round) {
        qint64 offset = 0;
        HttpRequest request;
        request.method = "POST";
        request.url = local.url("/upload");
        request.bodySize = payload.size();
        request.bodySource = [&](char *data, qint64 max) {
            const qint64 n = std::min(max, payload.size() - offset);
            std::memcpy(data, payload.constData() + offset, size_t(n));
            offset += n;
            return n;
        };
        qint64 sunk = 0;
        int headStatus = 0;
        HttpCallbacks callbacks;
        callbacks.onHead = [&](const HttpResponse &head) { headStatus = head.status; };
        callbacks.bodySink = [&](const char *, qsizetype size) {
            sunk += size;
            return true;
        };
        const HttpResponse response = client.send(request, callbacks);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(headStatus, 200);
        EXPECT_TRUE(response.body.isEmpty());
        EXPECT_EQ(sunk, 300000);
        EXPECT_EQ(received.size(), size_t(payload.size()));
    }
    EXPECT_EQ(connections.load(), 1);
}

TEST(HttpClient, FailuresHaveTheirKinds)
{
    LocalServer local;
    local.server().Get("/slow", [](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(1500ms);
        res.set_content("late", "text/plain");
    });
    local.server().Get("/stall", [](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink &sink) {
            if (offset == 0) {
                sink.write("x", 1);
                return true;
            }
            std::this_thread::sleep_for(2500ms);
            sink.done();
            return true;
        });
    });
    local.server().Get("/big", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(1 << 20, 'b'), "application/octet-stream");
    });
    local.start();

    const auto kindOf = [](const HttpRequest &request, const HttpCallbacks &callbacks = {}) {
        try {
            HttpClient client;
            client.send(request, callbacks);
        } catch (const HttpError &error) {
            return error.kind();
        }
        return HttpError::Kind(-1);
    };

    HttpRequest timeout;
    timeout.url = local.url("/slow");
    timeout.timeout = 300ms;
    EXPECT_EQ(kindOf(timeout), HttpError::Kind::Timeout);

    // No overall limit, but a body that stops moving still ends.
    HttpRequest stall;
    stall.url = local.url("/stall");
    stall.lowSpeedBytesPerSecond = 100;
    stall.lowSpeedTime = 1s;
    EXPECT_EQ(kindOf(stall), HttpError::Kind::Timeout);

    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + QByteArray::number(test::freePort()) + "/";
    EXPECT_EQ(kindOf(refused), HttpError::Kind::Network);

    HttpRequest big;
    big.url = local.url("/big");
    HttpCallbacks cancelled;
    cancelled.cancel.cancel();
    EXPECT_EQ(kindOf(big, cancelled), HttpError::Kind::Cancelled);

    HttpCallbacks refusingSink;
    refusingSink.bodySink = [](const char *, qsizetype) { return false; };
    EXPECT_EQ(kindOf(big, refusingSink), HttpError::Kind::Aborted);

    HttpRequest badScheme;
    badScheme.url = "file:///etc/passwd";
    EXPECT_EQ(kindOf(badScheme), HttpError::Kind::Network);
}

TEST(HttpClient, SendAsyncDeliversResultsAndErrors)
{
    LocalServer local;
    local.server().Get(
        "/hi", [](const httplib::Request &, httplib::Response &res) { res.set_content("hi", "text/plain"); });
    local.start();

    HttpRequest ok;
    ok.url = local.url("/hi");
    auto good = HttpClient::sendAsync(ok);
    good.waitForFinished();
    EXPECT_EQ(good.result().body, "hi");

    HttpRequest bad;
    bad.url = "http://127.0.0.1:" + QByteArray::number(test::freePort()) + "/";
    auto failed = HttpClient::sendAsync(bad);
    EXPECT_THROW(failed.waitForFinished(), HttpError);
}

namespace {

struct TestPki
{
    QString dir;
    QString caPem;
    QString serverCert;
    QString serverKey;
};

// A private CA and a server certificate for 127.0.0.1 that it signed, made with openssl.
TestPki makePki()
{
    TestPki pki;
    pki.dir = test::makeTempDir(QStringLiteral("pki"));
    const auto run = [&](const QStringList &args) {
        const auto result = test::runProcess(QStringLiteral("openssl"), args);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    };
    const QString d = pki.dir + QLatin1Char('/');
    run({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "ca.key", "-out", d + "ca.pem",
        "-days", "2", "-subj", "/CN=Halvane Test CA" });
    run({ "req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "server.key", "-out", d + "server.csr",
        "-subj", "/CN=127.0.0.1" });
    test::writeFile(d + "ext.cnf", "subjectAltName=IP:127.0.0.1\n");
    run({ "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
        "-CAcreateserial", "-out", d + "server.pem", "-days", "2", "-extfile", d + "ext.cnf" });
    pki.caPem = QString::fromUtf8(test::readFile(d + "ca.pem"));
    pki.serverCert = d + "server.pem";
    pki.serverKey = d + "server.key";
    return pki;
}

} // namespace

TEST(TrustedCaContext, CustomAuthorityIsTrustedOnlyWhenInstalled)
{
    const TestPki pki = makePki();
    httplib::SSLServer tls(pki.serverCert.toUtf8().constData(), pki.serverKey.toUtf8().constData());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/",
        [](const httplib::Request &, httplib::Response &res) { res.set_content("secure", "text/plain"); });
    LocalServer local(&tls);
    local.start();

    HttpRequest request;
    request.url = local.url("/", "https");

    TrustedCaContext::remove();
    try {
        HttpClient client;
        client.send(request);
        FAIL() << "an unknown authority was trusted";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::Tls);
    }

    // Junk around the block is dropped by the extraction, as an imported file may carry it.
    const QString imported
        = QStringLiteral("subject=Halvane Test CA\n") + pki.caPem + QStringLiteral("trailing text\n");
    TrustedCaContext::install(std::make_shared<TrustedCaContext>(extractPemCertificates(imported)));
    HttpClient client;
    EXPECT_EQ(client.send(request).body, "secure");
    TrustedCaContext::remove();
}

TEST(TrustedCaContext, TextWithoutCertificateIsRefused)
{
    EXPECT_THROW(TrustedCaContext { QStringLiteral("not a certificate") }, TlsError);
    EXPECT_THROW(TrustedCaContext { QString() }, TlsError);
}

TEST(ExtractPemCertificates, KeepsBlocksInOrderSeparatedByOneBlankLine)
{
    const QString a = QStringLiteral("-----BEGIN CERTIFICATE-----\nAAA\n-----END CERTIFICATE-----");
    const QString b = QStringLiteral("-----BEGIN CERTIFICATE-----\nBBB\n-----END CERTIFICATE-----");
    EXPECT_EQ(extractPemCertificates(QStringLiteral("junk\n") + a + QStringLiteral("\nmore")), a);
    EXPECT_EQ(extractPemCertificates(a + QStringLiteral("\nnoise\n") + b), a + QStringLiteral("\n\n") + b);
    EXPECT_EQ(extractPemCertificates(QStringLiteral("nothing here")), QString());
}
