#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "services/collector/BatchReader.h"
#include "services/collector/EventSink.h"

namespace httplib {
class Server;
}

namespace ghost::services::collector {

class GroupCommitter;

/// How the collector's HTTP side is bounded.
struct ServerLimits {
    /// A batch not committed this long after it was read is answered 503. [Units: ms]
    std::chrono::milliseconds requestDeadline{10'000};
    /// Each read or write on a connection may wait this long. [Units: s]
    int ioTimeoutSeconds = 5;
    /// Connections served at once; more wait for a turn. [Limit: >= 1]
    size_t connectionThreads = 64;
    /// Batches inflated and parsed at once, which bounds the memory they take. [Limit: >= 1]
    size_t parsers = 8;
};

/// The collector's HTTP service: POST /v1/batch and GET /health. Stores through a sink it does
/// not own, by way of one group committer; keeps nothing of its own between requests.
/// bind() once, then serve() on a thread of its own until stop() from any thread.
class CollectorServer {
public:
    CollectorServer(EventSink& sink, std::string key, BatchLimits batchLimits = {},
                    ServerLimits serverLimits = {});
    ~CollectorServer();
    CollectorServer(const CollectorServer&) = delete;
    CollectorServer& operator=(const CollectorServer&) = delete;

    /// The port bound (port 0: the system's choice), or -1.
    int bind(const std::string& address, int port);
    /// Blocks until stop(); false when the service could not listen.
    bool serve();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ghost::services::collector
