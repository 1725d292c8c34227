#include "rclone/daemon/rclone_bridge.h"

#include "core/resources/app_directories.h"
#include "core/network/client_identity.h"
#include "core/network/http_client.h"
#include "core/logging/logger.h"
#include "core/network/redaction.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/daemon/rclone_envelope.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/daemon/rclone_http.h"
#include "rclone/daemon/rclone_log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>

#include <thread>

namespace halvane {

namespace {

using namespace std::chrono_literals;

QMutex userAgentMutex;
std::function<QString()> userAgentProvider;

constexpr auto kShortCallTimeout = 15min;
constexpr auto kJobStatusTimeout = 30s;
constexpr auto kProgressInterval = 500ms;

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Calls that change nothing, so that sending one again to a restarted daemon is harmless.
bool isReadOnlyMethod(const QString &method)
{
    static const QSet<QString> methods {
        QStringLiteral("rc/noop"),
        QStringLiteral("core/version"),
        QStringLiteral("core/stats"),
        QStringLiteral("core/transferred"),
        QStringLiteral("options/get"),
        QStringLiteral("rc/list"),
        QStringLiteral("operations/list"),
        QStringLiteral("operations/stat"),
        QStringLiteral("operations/fsinfo"),
        QStringLiteral("operations/about"),
        QStringLiteral("operations/size"),
        QStringLiteral("config/dump"),
        QStringLiteral("config/get"),
        QStringLiteral("config/listremotes"),
        QStringLiteral("job/list"),
        QStringLiteral("job/status"),
        QStringLiteral("mount/listmounts"),
        QStringLiteral("vfs/stats"),
    };
    return methods.contains(method);
}

// One POST. When the daemon turns out to have died, it is started again and the request sent
// once more - if the request never reached it, or changes nothing. A call that may have run
// halfway is not repeated.
HttpResponse post(HttpClient &http, std::shared_ptr<const RcloneEndpoint> &endpoint, const QString &method,
    const QByteArray &body, std::chrono::milliseconds timeout)
{
    RcloneDaemon &daemon = RcloneDaemon::instance();
    for (int attempt = 0;; ++attempt) {
        try {
            return postToRcloneDaemon(
                http, endpoint->baseUrl, endpoint->authorization, method, body, timeout);
        } catch (const HttpError &error) {
            if (daemon.hasEnded(endpoint->generation, 1s)) {
                if (attempt == 0 && (isConnectFailure(error) || isReadOnlyMethod(method))) {
                    Logger::get(QLatin1String(kRcloneLoggerName))
                        .warning(
                            QStringLiteral("The rclone daemon had stopped; starting it again for ") + method);
                    endpoint = daemon.ensureRunning(endpoint->launch);
                    continue;
                }
                throw RcloneError(QStringLiteral("The rclone daemon stopped during the call %1").arg(method));
            }
            throw RcloneError(
                QStringLiteral("The rclone call %1 failed: %2").arg(method, redactSecrets(error.message())));
        }
    }
}

RcloneRpcResult decodeResponse(const HttpResponse &response, const QString &method)
{
    if (response.status == 200)
        return decodeRcloneReply(response.body);
    // Error replies are JSON objects with "error"; anything else is a fault of the exchange.
    try {
        RcloneRpcResult result = decodeRcloneReply(response.body);
        if (result.error && !result.error->isEmpty())
            return result;
    } catch (const RcloneError &) { }
    throw RcloneError(
        QStringLiteral("The rclone daemon answered HTTP %1 to %2").arg(response.status).arg(method));
}

RcloneRpcResult followJob(HttpClient &http, std::shared_ptr<const RcloneEndpoint> &endpoint,
    const QString &method, qint64 jobId, const std::function<void()> &whileRunning)
{
    const QByteArray statusBody = encode(QJsonObject { { QStringLiteral("jobid"), jobId } });
    auto pause = 2ms;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QElapsedTimer started;
    started.start();
    for (;;) {
        const quint64 generation = endpoint->generation;
        const HttpResponse response
            = post(http, endpoint, QStringLiteral("job/status"), statusBody, kJobStatusTimeout);
        if (endpoint->generation != generation)
            throw RcloneError(QStringLiteral("The rclone daemon stopped during the call %1").arg(method));
        const RcloneRpcResult status = decodeResponse(response, QStringLiteral("job/status"));
        if (status.error && !status.error->isEmpty() && !status.reply.contains(QStringLiteral("finished")))
            throw RcloneError(QStringLiteral("The rclone job of %1 was lost: %2").arg(method, *status.error));
        if (status.reply.value(QStringLiteral("finished")).toBool()) {
            RcloneRpcResult result;
            const QJsonValue output = status.reply.value(QStringLiteral("output"));
            if (output.isObject())
                result.reply = output.toObject();
            result.reply.remove(QStringLiteral("input"));
            if (!status.reply.value(QStringLiteral("success")).toBool()) {
                QString text = status.error.value_or(QString());
                if (text.isEmpty())
                    text = QStringLiteral("The rclone job of %1 failed").arg(method);
                result.error = text;
                result.reply.insert(QStringLiteral("error"), text);
            }
            return result;
        }
        if (whileRunning && sinceTick.elapsed() >= kProgressInterval.count()) {
            sinceTick.restart();
            whileRunning();
        }
        std::this_thread::sleep_for(pause);
        // Quick jobs (most listings) are seen done soon; long ones are asked less often.
        const auto cap = started.elapsed() < 2000 ? 20ms : 200ms;
        pause = std::min<std::chrono::milliseconds>(pause * 2, cap);
    }
}

} // namespace

RcloneBridge::RcloneBridge()
    : m_http(std::make_unique<HttpClient>())
{ }

RcloneBridge::~RcloneBridge() = default;

RcloneBridge &getRcloneBridge()
{
    thread_local RcloneBridge bridge;
    return bridge;
}

QString rcloneCaCertPath()
{
    return appSupportFolder() + QStringLiteral("/rclone.crt");
}

QString rcloneUserAgent()
{
    QMutexLocker lock(&userAgentMutex);
    return userAgentProvider ? userAgentProvider() : clientIdentityString(true);
}

void setRcloneUserAgentProvider(std::function<QString()> provider)
{
    QMutexLocker lock(&userAgentMutex);
    userAgentProvider = std::move(provider);
}

bool isLongRunningRcloneMethod(const QString &method)
{
    static const QSet<QString> methods {
        QStringLiteral("sync/copy"),
        QStringLiteral("sync/move"),
        QStringLiteral("sync/sync"),
        QStringLiteral("sync/bisync"),
        QStringLiteral("operations/copyfile"),
        QStringLiteral("operations/movefile"),
        QStringLiteral("operations/copyurl"),
        QStringLiteral("operations/purge"),
        QStringLiteral("operations/delete"),
        QStringLiteral("operations/list"),
        QStringLiteral("operations/size"),
        QStringLiteral("operations/cleanup"),
        QStringLiteral("operations/rmdirs"),
        QStringLiteral("operations/about"),
    };
    return methods.contains(method);
}

void raiseRcloneRpcError(const std::optional<QString> &error, const QString &method)
{
    if (!error || error->isEmpty())
        return;
    if (*error == RcloneDeleteSkippedError::replyText())
        throw RcloneDeleteSkippedError();
    if (!method.isEmpty())
        Logger::get(QLatin1String(kRcloneLoggerName))
            .warning(QStringLiteral("RPC %1 failed: %2").arg(method, redactSecrets(*error)));
    // The text is shown to the user: whatever secret rclone put in it stays out.
    throw RcloneError(redactSecrets(*error));
}

RcloneRpcResult callRcloneRpc(RcloneBridge &bridge, const QString &method, const QJsonObject &args,
    bool raiseErrors, const std::function<void()> &whileRunning)
{
    RcloneDaemon &daemon = RcloneDaemon::instance();
    const QString userAgent = rcloneUserAgent();
    const QFileInfo caCert(rcloneCaCertPath());
    RcloneLaunchOptions launch;
    launch.userAgent = userAgent;
    if (caCert.exists()) {
        launch.caCertPath = caCert.absoluteFilePath();
        launch.caCertStamp = QString::number(caCert.lastModified().toMSecsSinceEpoch()) + QLatin1Char('/')
            + QString::number(caCert.size());
    }

    std::shared_ptr<const RcloneEndpoint> endpoint;
    if (!bridge.m_initialised) {
        try {
            endpoint = daemon.ensureRunning(launch);
            bridge.m_initialised = true;
        } catch (const std::exception &error) {
            qCDebug(lcRclone).noquote() << QStringLiteral("RPC (%1) initialization failed.").arg(method)
                                        << redactSecrets(QString::fromUtf8(error.what()));
        }
        if (!bridge.m_initialised) {
            const QString text = QStringLiteral("RPC (%1) initialization failed.").arg(method);
            Logger::get(QLatin1String(kInstanceLoggerName)).severe(text);
            throw RcloneError(text);
        }
    } else {
        endpoint = daemon.ensureRunning(launch);
    }

    const QJsonObject envelope = buildRcloneEnvelope(args, userAgent, launch.caCertPath);
    QJsonObject adapted = adaptRcloneArguments(method, envelope, endpoint->info);

    RcloneRpcResult result;
    const bool callerAsync = adapted.value(QStringLiteral("_async")).toBool();
    if (isLongRunningRcloneMethod(method) && !callerAsync) {
        adapted.insert(QStringLiteral("_async"), true);
        const HttpResponse started
            = post(*bridge.m_http, endpoint, method, encode(adapted), kJobStatusTimeout);
        result = decodeResponse(started, method);
        if (!result.error) {
            const QJsonValue jobId = result.reply.value(QStringLiteral("jobid"));
            if (!jobId.isDouble())
                throw RcloneError(QStringLiteral("The rclone daemon gave no job for %1").arg(method));
            result = followJob(*bridge.m_http, endpoint, method, jobId.toInteger(), whileRunning);
        }
    } else {
        const HttpResponse response
            = post(*bridge.m_http, endpoint, method, encode(adapted), kShortCallTimeout);
        result = decodeResponse(response, method);
    }
    if (raiseErrors)
        raiseRcloneRpcError(result.error, method);
    return result;
}

} // namespace halvane
