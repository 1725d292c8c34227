#include "rclone/daemon/rclone_http.h"

#include "rclone/daemon/rclone_error.h"

#include <QRegularExpression>

namespace halvane {

HttpResponse postToRcloneDaemon(HttpClient &client, const QByteArray &baseUrl,
    const QByteArray &authorization, const QString &method, const QByteArray &jsonBody,
    std::chrono::milliseconds timeout)
{
    // The method becomes the URL path: only rclone's own method-name characters may pass.
    static const QRegularExpression methodName(QStringLiteral("^[A-Za-z0-9_-]+(/[A-Za-z0-9_-]+)*$"));
    if (!methodName.match(method).hasMatch())
        throw RcloneError(QStringLiteral("Invalid rclone method name: ") + method.left(80));
    HttpRequest request;
    request.method = "POST";
    request.url = baseUrl + method.toLatin1();
    request.headers = { { "Content-Type", "application/json" }, { "Authorization", authorization } };
    request.body = jsonBody;
    request.timeout = timeout;
    request.connectTimeout = std::chrono::seconds(5);
    // The daemon sends nothing until the call is done, so no low-speed limit applies.
    request.lowSpeedBytesPerSecond = 0;
    return client.send(request);
}

bool isConnectFailure(const HttpError &error)
{
    if (error.kind() != HttpError::Kind::Network)
        return false;
    const QString text = error.message();
    return text.contains(QLatin1String("Couldn't connect"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("Failed to connect"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("Connection refused"), Qt::CaseInsensitive);
}

} // namespace halvane
