/*
 * Serves an in-memory map of files through httplib, on a listening thread owned by the Impl. Each
 * GET goes to Impl::handle, which records the User-Agent, looks the path up under the mutex and
 * answers with a folder index, a whole file, a 404 or a paced stream. The constructor binds before
 * it starts the thread, so the port is fixed by the time url() can be called. The destructor flags
 * the stop first, then stops the server and joins the thread.
 */
#include "support/local_http_server.h"

#include "support/test_env.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <QMap>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace halvane::test {

// The mutex guards files and userAgents, which test code and server threads both touch. stopping
// is atomic because paced bodies read it without the lock.
struct LocalHttpServer::Impl
{
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::atomic_bool stopping { false };
    mutable std::mutex mutex;
    QMap<QString, QByteArray> files;
    QStringList userAgents;

    void handle(const httplib::Request &request, httplib::Response &response);
    QString index(const QString &folder) const;
};

// The caller must hold the mutex. Lists direct children only, and the set sorts them and merges
// duplicates: with "a/b.txt", "a/c/d.txt" and "a/c/e.txt", folder "a/" lists "b.txt" and "c/".
QString LocalHttpServer::Impl::index(const QString &folder) const
{
    std::set<QString> names;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!it.key().startsWith(folder))
            continue;
        const QString rest = it.key().mid(folder.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        names.insert(slash < 0 ? rest : rest.left(slash + 1));
    }
    QString html = QStringLiteral("<html><body>\n");
    for (const QString &name : names)
        html += QStringLiteral("<a href=\"%1\">%1</a>\n").arg(name);
    return html + QStringLiteral("</body></html>\n");
}

void LocalHttpServer::Impl::handle(const httplib::Request &request, httplib::Response &response)
{
    // Drops the leading slash, as the keys given to addFile have none.
    QString path = QString::fromStdString(request.path).mid(1);
    QByteArray content;
    bool folder = false;
    {
        std::lock_guard lock(mutex);
        // Recorded before the lookup, so requests that end in a 404 count as well.
        userAgents.append(QString::fromStdString(request.get_header_value("User-Agent")));
        // The root or a trailing slash means a folder; one that matches no file still gets an
        // index, just an empty one.
        if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) {
            folder = true;
            content = index(path).toUtf8();
        } else if (files.contains(path)) {
            content = files.value(path);
        } else {
            response.status = 404;
            return;
        }
    }
    if (folder || options.bytesPerSecond <= 0) {
        response.set_content(content.toStdString(), folder ? "text/html" : "application/octet-stream");
        return;
    }
    // A slow body: small chunks, each followed by the pause the rate asks for.
    const qint64 chunk = std::max<qint64>(1024, options.bytesPerSecond / 20);
    // At 100000 bytes per second the chunk is 5000 bytes and the pause 50 ms. At 1000 the
    // 1024-byte minimum applies, with a pause of 1.024 s.
    const auto pause = std::chrono::microseconds(chunk * 1000000 / options.bytesPerSecond);
    // The provider runs after handle() has returned, so the lambda shares ownership of the bytes.
    auto body = std::make_shared<QByteArray>(content);
    response.set_content_provider(size_t(body->size()), "application/octet-stream",
        [this, body, chunk, pause](size_t offset, size_t length, httplib::DataSink &sink) {
            // Returning false ends the transfer, so a slow download does not hold up the
            // destructor until its last byte.
            if (stopping)
                return false;
            // length is what remains of the body, which makes the last piece shorter.
            const size_t n = std::min<size_t>(length, size_t(chunk));
            if (!sink.write(body->constData() + offset, n))
                return false;
            std::this_thread::sleep_for(pause);
            return true;
        });
}

LocalHttpServer::LocalHttpServer()
    : LocalHttpServer(Options {})
{ }

LocalHttpServer::LocalHttpServer(const Options &options)
    : d(std::make_unique<Impl>())
{
    d->options = options;
    // The certificate path alone selects HTTPS, here and in url().
    if (!options.certificatePath.isEmpty())
        d->server = std::make_unique<httplib::SSLServer>(
            options.certificatePath.toUtf8().constData(), options.keyPath.toUtf8().constData());
    else
        d->server = std::make_unique<httplib::Server>();
    const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        d->handle(request, response);
    };
    d->server->Get(".*", handler);
    // One request per connection: an idle keep-alive connection would hold up stopping.
    d->server->set_keep_alive_max_count(1);
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0) {
        ADD_FAILURE() << "local HTTP server could not bind";
        return;
    }
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    // Waits up to about one second (200 times 5 ms) for the server to report that it is running.
    for (int i = 0; i < 200 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

LocalHttpServer::~LocalHttpServer()
{
    d->stopping = true;
    d->server->stop();
    // There is no thread to join when binding failed.
    if (d->thread.joinable())
        d->thread.join();
}

void LocalHttpServer::addFile(const QString &path, const QByteArray &content)
{
    std::lock_guard lock(d->mutex);
    d->files.insert(path, content);
}

QString LocalHttpServer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(d->options.certificatePath.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(d->port);
}

QStringList LocalHttpServer::userAgents() const
{
    std::lock_guard lock(d->mutex);
    return d->userAgents;
}

void LocalHttpServer::clearUserAgents()
{
    std::lock_guard lock(d->mutex);
    d->userAgents.clear();
}

void makeSelfSignedCertificate(const QString &certificatePath, const QString &keyPath)
{
    // -nodes leaves the key without a passphrase, and the subjectAltName entry lets clients verify
    // the IP address. On failure ASSERT_EQ records a fatal failure and leaves only this function,
    // so the caller carries on.
    const ProcessResult result = runProcess(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
}

} // namespace halvane::test
