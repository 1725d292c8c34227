/*
 * Hands out the proxy server while keeping only a weak reference to it, so the server lives as
 * long as some caller holds the returned shared pointer. A running server is reused and given the
 * new profile; otherwise a new one is bound and its port is published for later URLs. Each access
 * to the reference takes the mutex, and a change of the current profile is passed on to a running
 * server.
 */
#include "media/streaming_proxy_slot.h"

#include "media/streaming_url.h"
#include "profiles/profile_state.h"

namespace halvane {

StreamingProxySlot::StreamingProxySlot()
{
    connect(
        &ProfileState::instance(), &ProfileState::changed, this, &StreamingProxySlot::followCurrentProfile);
}

StreamingProxySlot &StreamingProxySlot::instance()
{
    // Allocated once and never deleted, so its destructor does not run while the process exits.
    static StreamingProxySlot *slot = new StreamingProxySlot;
    return *slot;
}

std::shared_ptr<LocalStreamingProxy> StreamingProxySlot::start(const StorageProfile &profile)
{
    std::lock_guard lock(m_mutex);
    if (auto server = m_server.lock(); server && server->isRunning()) {
        server->setProfile(profile);
        return server;
    }
    auto server = std::make_shared<LocalStreamingProxy>(profile, streamingProxyPort(), m_anyFreePort);
    // URLs made from now on name the port that answers; the usual one may belong to someone else.
    setStreamingProxyPort(server->port());
    m_server = server;
    return server;
}

std::shared_ptr<LocalStreamingProxy> StreamingProxySlot::restart(const StorageProfile &profile)
{
    {
        std::lock_guard lock(m_mutex);
        if (auto server = m_server.lock())
            server->close();
        m_server.reset();
    }
    // The block above has released the mutex by now: start() locks it again, and one thread must
    // not lock a std::mutex twice.
    return start(profile);
}

std::shared_ptr<LocalStreamingProxy> StreamingProxySlot::running() const
{
    std::lock_guard lock(m_mutex);
    auto server = m_server.lock();
    return server && server->isRunning() ? server : nullptr;
}

void StreamingProxySlot::followCurrentProfile()
{
    auto server = running();
    if (!server)
        return;
    // Without a current profile nothing matches its endpoint, so every URL is refused.
    server->setProfile(ProfileState::instance().current().value_or(StorageProfile()));
}

std::shared_ptr<LocalStreamingProxy> startStreamingProxy()
{
    return StreamingProxySlot::instance().start(currentProfile());
}

std::shared_ptr<LocalStreamingProxy> restartStreamingProxy()
{
    return StreamingProxySlot::instance().restart(currentProfile());
}

} // namespace halvane
