#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace halvane::test {

// Serves an httplib server on 127.0.0.1 and a free port from a thread of its own, from start()
// (once its routes are set) until stop() or the end of this object.
class ServingThread
{
public:
    ServingThread() = default;
    ServingThread(const ServingThread &) = delete;
    ServingThread &operator=(const ServingThread &) = delete;
    ~ServingThread() { stop(); }

    // Gives the port, once the server is listening.
    int start(httplib::Server &server)
    {
        m_server = &server;
        const int port = server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([&server] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return port;
    }
    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_server->stop();
        m_thread.join();
    }

private:
    httplib::Server *m_server = nullptr;
    std::thread m_thread;
};

} // namespace halvane::test
