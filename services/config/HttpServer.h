#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ghost::services {

/// Bounds on every phase of a request. The defaults suit small forms and small answers.
struct HttpLimits {
    size_t maxHeaderBytes = size_t{8} * 1024; ///< request line and headers [Units: bytes]; more is a 431
    size_t maxBodyBytes = size_t{16} * 1024;  ///< declared body [Units: bytes]; more is a 413 at once
    /// Headers and body of one request, from its first byte (or from the connection, for the
    /// first request); then a 408 and the connection is closed.
    std::chrono::milliseconds requestDeadline{10'000};
    std::chrono::milliseconds idleDeadline{30'000}; ///< a kept-alive connection between requests
    std::chrono::milliseconds sendDeadline{10'000}; ///< writing one answer to a client that reads
    int maxRequestsPerConnection = 1000;            ///< then the connection is closed [Limit: >= 1]
    int threads = 1;                                ///< event loops [Limit: >= 1]
};

struct HttpRequest {
    std::string_view method;
    std::string_view path; ///< the target without its query
    std::string_view body; ///< POST only; other methods are answered before any body
    std::string_view ifNoneMatch;
    std::string_view remoteAddress;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    /// In place of body, for answers kept in a cache.
    std::shared_ptr<const std::string> sharedBody;
    /// Further header lines, e.g. {"ETag", "\"...\""}.
    std::vector<std::pair<std::string, std::string>> headers;
};

/// A small HTTP/1.1 server of its own: non-blocking sockets on epoll event loops, so a slow
/// client holds a connection and nothing else. Each answer leaves in one write with Nagle
/// off; kept-alive connections and pipelined requests are served in order. It does not
/// speak TLS, chunked bodies (411) or HTTP/2.
///
/// Owned by its service; serve() blocks on the calling thread (plus threads - 1 loops of its
/// own) while stop() may be called from any thread, and ends every connection at once.
class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    /// Told of a request the server refused itself (408, 413, 431, ...), for the log.
    using Refusal = std::function<void(std::string_view remoteAddress, int status, std::string_view why)>;

    HttpServer(HttpLimits limits, Handler handler, Refusal refusal);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Binds and listens; false with the reason in error.
    bool listen(const std::string& address, int port, std::string& error);
    /// The port bound by listen(), 0 before.
    int port() const { return m_port; }
    void serve();
    void stop();

private:
    class Loop;

    HttpLimits m_limits;
    Handler m_handler;
    Refusal m_refusal;
    int m_listener = -1;
    int m_wake = -1; ///< an eventfd every loop watches; written once by stop()
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
};

} // namespace ghost::services
