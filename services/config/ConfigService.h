#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace ghost::services {

struct ConfigServiceOptions {
    std::filesystem::path root; ///< DIR/<package_name>/<channel>/{gbcfg,adcfg}.json
    int port = 8080;            ///< 0 lets the system choose
    std::string bind = "127.0.0.1";
    /// Time a client has for a request's headers and body, from its first byte (or from the
    /// connection, for its first request); then it is answered 408 and closed. [Limit: > 0]
    std::chrono::milliseconds requestDeadline{10'000};
    /// Event loops serving connections; 0: one per processor, at most MAX_THREADS.
    int threads = 0;
    static constexpr int MAX_THREADS = 16;
};

/// The configuration service: answers the SDK's remote refresh with the files of a folder,
/// each checked before it is served. Owned by whoever runs it; serve() blocks on one thread
/// while stop() may be called from any other.
class ConfigService {
public:
    explicit ConfigService(ConfigServiceOptions options);
    ~ConfigService();
    ConfigService(const ConfigService&) = delete;
    ConfigService& operator=(const ConfigService&) = delete;

    /// Checks the folder and binds; false with the reason in error.
    bool listen(std::string& error);
    /// The port bound by listen(), 0 before.
    int port() const;
    /// Serves until stop(); call after a successful listen().
    void serve();
    /// Ends serve(); safe from any thread, also before serve() has started.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ghost::services
