#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ghost {

struct HttpSettings {
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;
    size_t maxBodyBytes = size_t{16} * size_t{1024} * size_t{1024};
};

/// One request in flight or completed. Shared between the client and whoever waits on it;
/// read on the main thread only.
class HttpRequest {
public:
    const std::string& url() const { return m_url; }
    bool isDone() const { return m_done; }
    /// Transport error, time-out, body over the cap, or HTTP status 400 or above.
    bool failed() const { return m_failed; }
    long status() const { return m_status; }
    const std::string& error() const { return m_error; }
    /// The body bytes as received (also on an HTTP failure status).
    const std::string& body() const { return m_body; }

private:
    friend class HttpClient;
    std::string m_url;
    bool m_done = false;
    bool m_failed = false;
    long m_status = 0;
    std::string m_error;
    std::string m_body;
};

using HttpRequestPtr = std::shared_ptr<HttpRequest>;
using FormFields = std::vector<std::pair<std::string, std::string>>;

class Clock;

/// HTTP GET and POST with a URL-encoded form on libcurl's multi interface. poll() advances
/// every transfer without blocking; the engine calls it once per frame. TLS verification is
/// always on. A redirect is followed (at most MAX_REDIRECTS) only within the request's origin
/// or from http to https on the same host; one that leaves the origin or drops TLS fails the
/// request, so a form is never re-sent elsewhere. Only getAsset reads file:// locations.
/// With a clock, the total time-out is that clock's seconds, checked at each poll (the engine
/// passes its own, so a manual clock decides when a request times out); without one,
/// libcurl measures it in real time. The connect time-out is always real time.
class HttpClient {
public:
    /// clock: not owned, outlives the client; null: libcurl keeps the total time-out.
    explicit HttpClient(HttpSettings settings = {}, const Clock* clock = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    static constexpr long MAX_REDIRECTS = 5;

    /// http and https only.
    HttpRequestPtr get(const std::string& url);
    /// Also reads file:// locations: the raw assets of an Android-kind application are read
    /// through the request path. A redirect never leads to a file.
    HttpRequestPtr getAsset(const std::string& url);
    /// Fields are encoded in the order given.
    HttpRequestPtr postForm(const std::string& url, const FormFields& fields);
    /// A body sent as it is, with "Name: value" header lines (a Content-Type among them).
    HttpRequestPtr post(const std::string& url, const std::string& body, std::vector<std::string> headers);
    /// Blocks until a transfer has something to do or maxMs passed; for a client on a thread of
    /// its own, never on the frame thread. Returns at once with nothing in flight.
    void wait(int maxMs);
    /// Non-blocking; completes finished requests.
    void poll();
    size_t inFlight() const;
    void setSettings(HttpSettings settings);
    const HttpSettings& settings() const;

    /// "a=1&b=x%20y" in the order given.
    static std::string encodeForm(const FormFields& fields);
    /// RFC 3986 percent-encoding: the unreserved characters and those in alsoKeep stay as they
    /// are, every other byte becomes "%XX" (upper-case hex).
    static std::string percentEncode(std::string_view text, std::string_view alsoKeep = {});
    /// Whether a request to from may follow a redirect to to: the same scheme, host and port,
    /// or http to https on the same host. Empty reason when allowed.
    static std::string redirectRefusal(const std::string& from, const std::string& to);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ghost
