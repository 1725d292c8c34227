// Measures the decrypting streaming proxy over a local encrypted file (V1 or V2, as crypt_tool
// writes them):
//   proxy_bench serve FILE PASSWORD    serves the file behind the proxy; first line: the playback URL
//   proxy_bench measure FILE PASSWORD  last line: "read: X MB/s, seek: Y ms, decrypt-file: Z MB/s"
// The upstream is a loopback server with Range support; nothing leaves the machine.
#include "core/network/http_client.h"
#include "crypto/content_decryptor.h"
#include "crypto/crypto_error.h"
#include "crypto/key_material.h"
#include "media/local_streaming_proxy.h"
#include "media/streaming_range.h"
#include "media/streaming_url.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

using namespace halvane;

namespace {

// 1 MiB, or 1,048,576 bytes: the most the upstream sends in one call and the most the file
// decryption reads at a time, so neither loads a large file whole.
constexpr qint64 kIoBuffer = 1 << 20;

int usage()
{
    std::fprintf(stderr,
        "usage: proxy_bench serve FILE PASSWORD\n"
        "       proxy_bench measure FILE PASSWORD\n");
    return 2;
}

// Listening on port 0 lets the system choose an unused port. The server closes when it goes out of
// scope here, which leaves the number for the proxy to bind. The result is 0 if the listen failed.
int freeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The file on a loopback HTTP server, path style in the profile's bucket (the proxy serves no other); httplib answers Range requests of a sized provider itself.
class FileUpstream
{
public:
    // Binds, starts the server thread and returns only once the server is running, so url() can be
    // fetched straight away. The size is taken once and promised to clients, so the file must keep
    // its length while it is served. The handler and the thread capture this, so the object has to
    // stay where it was built.
    explicit FileUpstream(const QString &path)
        : m_path(path.toStdString())
        , m_size(QFile(path).size())
    {
        m_server.Get("/bench/object", [this](const httplib::Request &, httplib::Response &response) {
            // Each request gets its own stream and so its own read position. It is shared because
            // the provider has to be copyable, which an ifstream is not, and has to outlive this
            // handler.
            auto file = std::make_shared<std::ifstream>(m_path, std::ios::binary);
            response.set_content_provider(size_t(m_size), "application/octet-stream",
                [file](size_t offset, size_t length, httplib::DataSink &sink) {
                    // One buffer per server thread: requests served at the same time don't
                    // overwrite each other's data, and later requests on that thread reuse the
                    // memory.
                    static thread_local std::vector<char> buffer(kIoBuffer);
                    file->seekg(std::streamoff(offset));
                    // A call may send less than length; httplib then calls again with the offset
                    // moved on. A range of 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB.
                    file->read(buffer.data(), std::streamsize(std::min<size_t>(length, buffer.size())));
                    const auto got = file->gcount();
                    // False ends the transfer: either nothing could be read at this offset or the
                    // client no longer takes data.
                    return got > 0 && sink.write(buffer.data(), size_t(got));
                });
        });
        // Bound before the thread starts, so the port is known by the time the constructor
        // returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FileUpstream()
    {
        // stop() makes listen_after_bind return, which lets the join finish. Destroying a thread
        // that was not joined would terminate the program.
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/bench/object").arg(m_port); }

private:
    std::string m_path;
    qint64 m_size;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// The bucket "bench" matches the first path segment of the upstream's URL. The key and secret can
// be anything, as the upstream handler checks neither. Both encryption fields come from the same
// UTF-8 bytes of the password; "abc" is stored as "YWJj" in encryptionKey.
StorageProfile benchProfile(int upstreamPort, const QString &password)
{
    StorageProfile profile(QStringLiteral("bench"), QStringLiteral("key"), QStringLiteral("secret"),
        QStringLiteral("http://127.0.0.1:%1").arg(upstreamPort));
    profile.encryptionKey = QString::fromLatin1(password.toUtf8().toBase64());
    profile.rcloneDerivedKey = deriveRcloneKeyMaterial(password.toUtf8());
    return profile;
}

// Never less than one nanosecond, so the rates can divide by it.
double seconds(const QElapsedTimer &timer)
{
    return std::max(double(timer.nsecsElapsed()) / 1e9, 1e-9);
}

// Reads a URL (or a range of it) to its end, or only to the first body bytes.
qint64 fetch(HttpClient &client, const QString &url, const QByteArray &range, bool firstBytesOnly)
{
    HttpRequest request;
    request.url = url.toUtf8();
    if (!range.isEmpty())
        request.headers.append(qMakePair(QByteArray("range"), range));
    qint64 received = 0;
    HttpCallbacks callbacks;
    // Returning false after the first piece aborts the transfer, which reaches the catch below as
    // HttpError of kind Aborted.
    callbacks.bodySink = [&](const char *, qsizetype size) {
        received += size;
        return !firstBytesOnly;
    };
    try {
        const HttpResponse response = client.send(request, callbacks);
        if (response.status != 200 && response.status != 206)
            throw StreamingProxyError(QStringLiteral("proxy answered %1").arg(response.status));
    } catch (const HttpError &error) {
        // Only the abort this function asked for is swallowed. Any other error, and an abort
        // during a full read, goes to the caller.
        if (!firstBytesOnly || error.kind() != HttpError::Kind::Aborted)
            throw;
    }
    return received;
}

// VmHWM is the highest resident size the process has reached, so it never falls and two readings
// differ by how far the peak rose between them. From a line such as "VmHWM:   12345 kB" this
// returns 12345; without /proc it returns 0.
qint64 peakRssKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The rate without proxy or HTTP, disk reads included, in millions of plaintext bytes per second:
// 250,000,000 bytes in 0.5 s gives 500.
double decryptFileRate(const QString &path, const QByteArray &dataKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StreamingProxyError(QStringLiteral("cannot read ") + path);
    QElapsedTimer timer;
    timer.start();
    ContentDecryptor decryptor(dataKey);
    QByteArray out;
    qint64 plain = 0;
    while (!file.atEnd()) {
        // Emptied for each piece, so its size counts that piece alone and the plaintext doesn't
        // pile up in memory.
        out.clear();
        decryptor.push(file.read(kIoBuffer), out);
        plain += out.size();
    }
    out.clear();
    decryptor.finish(out);
    plain += out.size();
    return double(plain) / 1e6 / seconds(timer);
}

// A type that a signal handler may write; serve() polls it.
volatile std::sig_atomic_t g_stop = 0;

// The upstream is declared first and so destroyed last, after the proxy that reads from it. The
// port is set before both the URL and the proxy are made, so that the two agree on it.
int serve(const QString &path, const QString &password)
{
    FileUpstream upstream(path);
    const StorageProfile profile = benchProfile(upstream.port(), password);
    setStreamingProxyPort(freeLoopbackPort());
    const StreamingUrl prepared = prepareStreamingUrl(profile, upstream.url());
    if (!prepared.isEncryptedStream)
        throw StreamingProxyError(QStringLiteral("the file is not an encrypted object"));
    // The URL is the first line; the proxy's own start line follows it.
    std::fprintf(stdout, "%s\n", prepared.url.toUtf8().constData());
    // Output to a pipe is held in a buffer, and a reader waiting for the URL would otherwise not
    // see it while the server runs.
    std::fflush(stdout);
    LocalStreamingProxy proxy(profile, streamingProxyPort());
    // The handler only sets the flag. The loop notices it within about 100 ms, and the normal
    // return runs the destructors that shut down the proxy and the upstream.
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}

int measure(const QString &path, const QString &password)
{
    FileUpstream upstream(path);
    const StorageProfile profile = benchProfile(upstream.port(), password);
    setStreamingProxyPort(freeLoopbackPort());
    const StreamingUrl prepared = prepareStreamingUrl(profile, upstream.url());
    if (!prepared.isEncryptedStream)
        throw StreamingProxyError(QStringLiteral("the file is not an encrypted object"));
    LocalStreamingProxy proxy(profile, streamingProxyPort());
    HttpClient client;

    // Read after the proxy and client exist, so their setup is not counted. Upstream, proxy and
    // client share this process, so the growth covers all three.
    const qint64 rssBefore = peakRssKilobytes();
    QElapsedTimer timer;
    timer.start();
    // The full read also gives the plaintext length, which bounds the seek offsets below.
    const qint64 plain = fetch(client, prepared.url, {}, false);
    const double readRate = double(plain) / 1e6 / seconds(timer);
    const qint64 rssGrowth = peakRssKilobytes() - rssBefore;

    // The fixed seed gives the same offsets on each run over a file of the same length, so runs
    // can be compared.
    QRandomGenerator random(7);
    constexpr int kSeeks = 20;
    double seekTotal = 0;
    for (int i = 0; i < kSeeks; ++i) {
        // The upper bound is exclusive: 1000 plaintext bytes give offsets 0 to 998. With 0 or 1
        // byte there is no range to draw from, so the offset is 0.
        const qint64 offset = plain > 1 ? qint64(random.bounded(quint64(plain - 1))) : 0;
        QElapsedTimer seek;
        seek.start();
        // The range is open-ended, as a player's would be after a seek, but the fetch stops at the
        // first piece, so the time is that to the first plaintext.
        fetch(client, prepared.url, "bytes=" + QByteArray::number(offset) + '-', true);
        seekTotal += seconds(seek);
    }
    // The derived key can be dereferenced because benchProfile always sets it.
    const double decryptRate = decryptFileRate(path, contentDataKey(*profile.rcloneDerivedKey));
    std::printf("plaintext: %lld bytes, peak memory growth during the read: %lld KB\n", (long long)plain,
        (long long)rssGrowth);
    // Kept as the last line on stdout, where callers look for it. The seek figure is a mean: 0.5 s
    // over 20 seeks prints as 25.0 ms.
    std::printf("read: %.1f MB/s, seek: %.1f ms, decrypt-file: %.1f MB/s\n", readRate,
        seekTotal / kSeeks * 1000, decryptRate);
    return 0;
}

} // namespace

// Exits with 2 for a wrong argument count or an unknown mode, and with 1 when a run throws.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return usage();
    try {
        if (args[0] == QStringLiteral("serve"))
            return serve(args[1], args[2]);
        if (args[0] == QStringLiteral("measure"))
            return measure(args[1], args[2]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "proxy_bench: %s\n", error.what());
        return 1;
    }
    return usage();
}
