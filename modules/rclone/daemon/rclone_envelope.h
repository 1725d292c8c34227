#pragma once

#include "rclone/daemon/rclone_daemon_info.h"
#include "rclone/daemon/rclone_rpc_result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

// The common envelope of every call: a copy of the arguments whose "_config" carries the client
// identity and, when given, the trusted certificate file (as a list of one path).
QJsonObject buildRcloneEnvelope(const QJsonObject &args, const QString &userAgent, const QString &caCertPath);

// Fits the arguments to what the running daemon takes: a method it does not offer is refused,
// null parameters are left out (rclone would store the text "<nil>"), durations become integer
// nanoseconds and "CaCert" one path where the daemon keeps them so, and "sync/bisync" gets its
// "checkSync" mode. Throws RcloneError.
QJsonObject adaptRcloneArguments(
    const QString &method, const QJsonObject &args, const RcloneDaemonInfo &info);

// Decodes a reply body: empty gives an empty reply; otherwise it must be a JSON object whose
// "error", when present, is a text. The echoed "input" is dropped. Throws RcloneError.
RcloneRpcResult decodeRcloneReply(const QByteArray &body);

// A Go duration text ("10s", "1h30m", "250ms", "0") in nanoseconds; nullopt when it is not one.
std::optional<qint64> parseGoDuration(const QString &text);

} // namespace halvane
