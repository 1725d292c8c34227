#pragma once

#include "media/local_streaming_proxy.h"
#include "profiles/storage_profile.h"

#include <QObject>

#include <memory>
#include <mutex>

namespace halvane {

// The process's one proxy server. Whoever plays through the proxy holds the returned server;
// when the last holder lets go the server closes, so nothing listens once no preview needs it.
// The handler follows the current profile: after a switch, URLs of the old profile's storage are
// refused. Use from the UI thread.
class StreamingProxySlot : public QObject
{
    Q_OBJECT

public:
    static StreamingProxySlot &instance();

    // Binds a server for the profile unless one is running (then that one, with this profile):
    // on streamingProxyPort(), else on any free loopback port, which new URLs then name. Throws
    // StreamingProxyError when no port can be bound.
    std::shared_ptr<LocalStreamingProxy> start(const StorageProfile &profile);
    // Closes the running server, if any, and waits for it; then binds a new one.
    std::shared_ptr<LocalStreamingProxy> restart(const StorageProfile &profile);
    std::shared_ptr<LocalStreamingProxy> running() const;
    // Whether a taken port may be replaced by another one (on unless a test needs a failed start).
    void setAnyFreePortWhenTaken(bool allowed) { m_anyFreePort = allowed; }

private:
    StreamingProxySlot();
    void followCurrentProfile();

    mutable std::mutex m_mutex;
    std::weak_ptr<LocalStreamingProxy> m_server;
    bool m_anyFreePort = true;
};

// The two calls of the preview opening, for the current profile.
std::shared_ptr<LocalStreamingProxy> startStreamingProxy();
std::shared_ptr<LocalStreamingProxy> restartStreamingProxy();

} // namespace halvane
