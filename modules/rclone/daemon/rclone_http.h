#pragma once

// Internal to the bridge: one POST of a JSON body to a daemon method.

#include "core/network/http_client.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace halvane {

HttpResponse postToRcloneDaemon(HttpClient &client, const QByteArray &baseUrl,
    const QByteArray &authorization, const QString &method, const QByteArray &jsonBody,
    std::chrono::milliseconds timeout);

// Whether a transport error happened before the request could reach the daemon.
bool isConnectFailure(const HttpError &error);

} // namespace halvane
