#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Http.h"

namespace Tarn::bridge {

/// How the uploader's batches reach the collector: one blocking POST at a time, on the
/// uploader's thread only.
class UploadTransport {
public:
    struct Answer {
        long status = 0;   ///< the HTTP status; 0 when none came (refused, timed out, cancelled)
        std::string error; ///< why it failed, for the log; empty on a 2xx
    };

    virtual ~UploadTransport() = default;
    /// Returns once the answer came, the request failed, or cancelled() turned true (checked
    /// at least ten times a second).
    virtual Answer post(const std::string& url, const std::string& body, std::vector<std::string> headers,
                        const std::function<bool()>& cancelled) = 0;
};

/// The transport over the engine's HTTP client, with a client of its own.
class HttpUploadTransport final : public UploadTransport {
public:
    static constexpr long CONNECT_TIMEOUT_MS = 5'000;
    static constexpr long TOTAL_TIMEOUT_MS = 30'000;

    HttpUploadTransport();
    Answer post(const std::string& url, const std::string& body, std::vector<std::string> headers,
                const std::function<bool()>& cancelled) override;

private:
    std::unique_ptr<ghost::HttpClient> m_client;
};

} // namespace Tarn::bridge
