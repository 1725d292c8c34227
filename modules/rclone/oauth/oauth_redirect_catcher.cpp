#include "rclone/oauth/oauth_redirect_catcher.h"

#include "core/logging/logger.h"
#include "rclone/daemon/rclone_error.h"

#include <QDebug>

#include <httplib.h>

#include <atomic>
#include <thread>

namespace halvane {

namespace {

constexpr size_t kMaxRequestBody = 4096;

const char kReturnPage[]
    = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Halvane</title></head>"
      "<body><h2>Please return to <a href=\"halvane:///\">Halvane</a>!</h2></body></html>";

std::optional<QString> queryValue(const httplib::Request &request, const char *key)
{
    if (!request.has_param(key))
        return std::nullopt;
    return QString::fromStdString(request.get_param_value(key));
}

} // namespace

struct OAuthRedirectCatcher::Impl
{
    QString expectedState;
    httplib::Server server;
    std::thread thread;
    std::atomic_bool answered { false };
};

OAuthRedirectCatcher::OAuthRedirectCatcher(QString expectedState, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->expectedState = std::move(expectedState);
    d->server.set_keep_alive_max_count(1);
    // The library's default also sets SO_REUSEPORT, which would let a second listener share the
    // port and take our redirect; the port stays ours alone.
    d->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const auto handle = [this](const httplib::Request &request, httplib::Response &response) {
        // One sign-in, one answer: a request that slips in while the server stops finds it closed.
        if (d->answered.load()) {
            response.status = 404;
            return;
        }
        const std::optional<QString> code = queryValue(request, "code");
        if (!code || code->isEmpty()) {
            d->answered = true;
            qDebug().noquote() << "Failed to get code.";
            response.status = 404;
            d->server.stop();
            Q_EMIT codeMissing();
            return;
        }
        if (queryValue(request, "state").value_or(QString()) != d->expectedState) {
            Logger::get(QLatin1String(kRcloneLoggerName))
                .warning(QStringLiteral("Refused a sign-in redirect whose state is not this sign-in's"));
            response.status = 400;
            response.set_content("State did not match - please try again", "text/plain");
            return;
        }
        d->answered = true;
        response.status = 200;
        response.set_header("Location", "halvane:///");
        response.set_content(kReturnPage, "text/html");
        d->server.stop();
        Q_EMIT redirected(OAuthRedirectEvent { *code, queryValue(request, "hostname") });
    };
    // The redirect is a small GET. Any local process can reach the port: other methods are
    // refused before a body is read, and a body beyond a few KiB is refused unread (413).
    d->server.set_payload_max_length(kMaxRequestBody);
    d->server.set_pre_routing_handler([](const httplib::Request &request, httplib::Response &response) {
        response.set_header("Connection", "close");
        if (request.method != "GET") {
            response.status = 405;
            response.set_header("Allow", "GET");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The library leaves a GET's body unread; a browser's redirect announces none.
        const std::string length = request.get_header_value("Content-Length");
        if (request.has_header("Transfer-Encoding") || (!length.empty() && length != "0")) {
            response.status = 413;
            return httplib::Server::HandlerResponse::Handled;
        }
        response.headers.erase("Connection");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    d->server.Get(R"(.*)", handle);
}

OAuthRedirectCatcher::~OAuthRedirectCatcher()
{
    close();
}

void OAuthRedirectCatcher::listen(quint16 port)
{
    if (d->thread.joinable())
        throw RcloneError(QStringLiteral("The sign-in redirect catcher is listening already"));
    if (!d->server.bind_to_port("127.0.0.1", port))
        throw RcloneError(QStringLiteral("Cannot listen for the sign-in redirect on 127.0.0.1:%1; is another "
                                         "sign-in running?")
                              .arg(port));
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // stop() does nothing before the server runs; wait for it, so that close() always ends it.
    for (int i = 0; i < 2000 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    qDebug().noquote() << QStringLiteral("Proxying at http://127.0.0.1:%1").arg(port);
}

void OAuthRedirectCatcher::close()
{
    d->server.stop();
    if (d->thread.joinable())
        d->thread.join();
}

bool OAuthRedirectCatcher::isListening() const
{
    return d->thread.joinable() && d->server.is_running() && !d->answered.load();
}

} // namespace halvane
