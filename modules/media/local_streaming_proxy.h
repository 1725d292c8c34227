#pragma once

#include "media/proxy_connection_queue.h"
#include "profiles/storage_profile.h"

#include <QString>

#include <memory>

namespace halvane {

// The decrypting streaming proxy: an HTTP server on 127.0.0.1 that answers a player's plaintext
// range with the plaintext of the encrypted object that a stream token names, fetching only the
// blocks that hold it and decrypting them as they arrive, with sizes and ranges rewritten to
// plaintext. It serves only us: the path names a stream by its random token (the object URL and
// keys stay in this process), only GET and HEAD, no browser requests (Origin), and upstream URLs
// only in the handler profile's own bucket.
// Each request receives, decrypts (on two threads) and answers side by side, in a few reused
// buffers of whole blocks: about 2 MiB per request.
class LocalStreamingProxy
{
public:
    // Binds 127.0.0.1:port and starts serving on its own threads. When the port is taken, binds
    // any free loopback port if allowed (our players read the port from the URL), else throws
    // StreamingProxyError.
    LocalStreamingProxy(const StorageProfile &profile, int port, bool anyFreePortWhenTaken = false,
        ProxyConnectionLimits limits = {});
    ~LocalStreamingProxy();
    LocalStreamingProxy(const LocalStreamingProxy &) = delete;
    LocalStreamingProxy &operator=(const LocalStreamingProxy &) = delete;

    // The profile whose endpoint and keys the handler uses from now on.
    void setProfile(const StorageProfile &profile);
    StorageProfile profile() const;

    QString host() const;
    int port() const;
    bool isRunning() const;
    // Stops accepting and waits for the server thread; open streams break off.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace halvane
