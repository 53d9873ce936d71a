#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace ghost::testsupport {

/// An HTTP server on 127.0.0.1 with a port the system picks, served on a thread of its own and
/// stopped with the object, whatever the test's outcome. Routes go on routes().
class LocalHttpServer {
public:
    LocalHttpServer() = default;
    ~LocalHttpServer() { stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& routes() { return m_server; }

    /// Binds, serves, and returns once the accept loop runs (stop() is only heard from then on);
    /// the port, or -1.
    int start() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) return m_port = -1;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Bounded: the other side is a real thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_port;
    }

    void stop() {
        if (!m_thread.joinable()) return;
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    /// http://127.0.0.1:PORT, then path.
    std::string url(const std::string& path = {}) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
};

} // namespace ghost::testsupport
