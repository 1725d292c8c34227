#pragma once

#include "rclone/daemon/rclone_rpc_result.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvane {

class HttpClient;

// One worker's way into the rclone daemon: its own keep-alive HTTP client and whether this worker
// has reached the daemon yet. The daemon itself is one per process (RcloneDaemon), so jobs, remotes
// and statistics are shared by every worker's bridge.
class RcloneBridge
{
public:
    RcloneBridge();
    ~RcloneBridge();
    RcloneBridge(const RcloneBridge &) = delete;
    RcloneBridge &operator=(const RcloneBridge &) = delete;

    bool isInitialised() const { return m_initialised; }

private:
    friend RcloneRpcResult callRcloneRpc(
        RcloneBridge &, const QString &, const QJsonObject &, bool, const std::function<void()> &);
    std::unique_ptr<HttpClient> m_http;
    bool m_initialised = false;
};

// This thread's bridge, made on first request. Calls block: use it on worker threads.
RcloneBridge &getRcloneBridge();

// Runs one remote-control call with the common envelope and gives its decoded reply. Long jobs
// run asynchronously in the daemon and are followed through "job/status"; `whileRunning` is then
// called about every 500 ms on this thread (for progress). With `raiseErrors` a reply error is
// thrown as raiseRcloneRpcError says. Throws RcloneError for calls that cannot be made.
RcloneRpcResult callRcloneRpc(RcloneBridge &bridge, const QString &method, const QJsonObject &args = {},
    bool raiseErrors = true, const std::function<void()> &whileRunning = {});

// Throws the exception a reply error stands for: nothing for no or empty text,
// RcloneDeleteSkippedError for rclone's "not deleting" text, else RcloneError with the text.
void raiseRcloneRpcError(const std::optional<QString> &error, const QString &method = {});

// "rclone.crt" in the application-support folder; handed to every call while it exists.
QString rcloneCaCertPath();

// The user agent the daemon sends for our calls: the library form of the client identity, or what
// a provider set here gives (an empty provider restores the default).
QString rcloneUserAgent();
void setRcloneUserAgentProvider(std::function<QString()> provider);

// Calls that may run long; they go through the daemon's job queue instead of one HTTP exchange.
bool isLongRunningRcloneMethod(const QString &method);

} // namespace halvane
