#include "services/collector/CollectorServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <semaphore>

#include "engine/Log.h"
#include "services/collector/GroupCommitter.h"

namespace ghost::services::collector {

namespace {

constexpr const char* BATCH_PATH = "/v1/batch";
constexpr const char* HEALTH_PATH = "/health";
/// The name the request's Content-Encoding is kept under, out of the HTTP library's sight: it
/// would inflate the body itself, without a bound and before the signature is checked.
constexpr const char* ENCODING_AS_SENT = "X-Ghost-Content-Encoding";

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void answerJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(body.dump() + "\n", "application/json");
}

void answerError(httplib::Response& res, int status, const std::string& reason) {
    answerJson(res, status, {{"error", reason}});
}

std::optional<uint64_t> declaredLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length")) return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// The request line for the log: the client's address, never a field of the batch.
void logRequest(const httplib::Request& req, int status, const std::string& note) {
    const std::string line = "collect: " + req.remote_addr + " " + req.method + " " + req.path + " -> " +
                             std::to_string(status) + " " + note;
    if (status == 200)
        Log::message(line);
    else
        Log::warning(line);
}

} // namespace

struct CollectorServer::Impl {
    Impl(EventSink& sink, std::string key, BatchLimits batchLimits, ServerLimits serverLimits)
        : reader(std::move(key), batchLimits), limits(serverLimits),
          committer(sink, GroupCommitter::Options{sink.gatherWindow(), sink.maxEventsPerWrite(),
                                                  sink.maxEventsPerWrite() / 4,
                                                  std::max<size_t>(200'000, 2 * sink.maxEventsPerWrite())}),
          parsers(static_cast<std::ptrdiff_t>(serverLimits.parsers)) {}

    /// Refuses, before its body is read, any request the batch handler is not to read: wrong
    /// path or method, no declared length, too long a body.
    httplib::Server::HandlerResponse screen(const httplib::Request& req, httplib::Response& res) const;
    /// The answer to a body whose declared length is too long, also given in place of
    /// "100 Continue", so the body is never sent.
    bool refuseLength(const httplib::Request& req, httplib::Response& res) const;
    void batch(const httplib::Request& req, httplib::Response& res);

    BatchReader reader;
    ServerLimits limits;
    int listenSocket = -1;
    GroupCommitter committer;
    std::counting_semaphore<> parsers;
    httplib::Server server;
};

bool CollectorServer::Impl::refuseLength(const httplib::Request& req, httplib::Response& res) const {
    const auto length = declaredLength(req);
    if (length && *length <= reader.limits().maxBodyBytes) return false;
    if (length)
        answerError(res, 413, "body over " + std::to_string(reader.limits().maxBodyBytes) + " bytes");
    else
        answerError(res, 411, "a batch needs a Content-Length");
    logRequest(req, res.status, res.status == 413 ? "declared length over the limit" : "no Content-Length");
    return true;
}

httplib::Server::HandlerResponse CollectorServer::Impl::screen(const httplib::Request& req,
                                                               httplib::Response& res) const {
    using Handled = httplib::Server::HandlerResponse;
    if (req.path == HEALTH_PATH) {
        if (req.method == "GET" || req.method == "HEAD") return Handled::Unhandled;
        res.set_header("Allow", "GET");
        answerError(res, 405, "method not allowed");
        return Handled::Handled;
    }
    if (req.path != BATCH_PATH) {
        answerError(res, 404, "no such endpoint");
        logRequest(req, 404, "no such endpoint");
        return Handled::Handled;
    }
    if (req.method != "POST") {
        res.set_header("Allow", "POST");
        answerError(res, 405, "method not allowed");
        logRequest(req, 405, "method not allowed");
        return Handled::Handled;
    }
    if (req.has_header("Transfer-Encoding")) {
        answerError(res, 411, "a batch needs a Content-Length");
        logRequest(req, 411, "chunked body");
        return Handled::Handled;
    }
    if (refuseLength(req, res)) return Handled::Handled;
    // The request object is the server's own, not const; this hook is the last place before
    // the body is read where its headers can still be changed.
    auto& headers = const_cast<httplib::Request&>(req).headers; // NOLINT: see above
    // Every copy goes: one left behind would still be inflated by the library.
    std::string encoding = req.get_header_value("Content-Encoding");
    if (req.get_header_value_count("Content-Encoding") > 1) encoding = "(repeated)";
    headers.erase("Content-Encoding");
    headers.erase(ENCODING_AS_SENT);
    if (!encoding.empty()) headers.emplace(ENCODING_AS_SENT, std::move(encoding));
    return Handled::Unhandled;
}

void CollectorServer::Impl::batch(const httplib::Request& req, httplib::Response& res) {
    const int64_t received = nowMs();
    const auto deadline = std::chrono::steady_clock::now() + limits.requestDeadline;
    BatchVerdict verdict;
    {
        // Inflating and parsing take memory in proportion to the batch: only a few at once.
        parsers.acquire();
        verdict = reader.read(req.get_header_value("X-Ghost-Signature"),
                              req.get_header_value(ENCODING_AS_SENT), req.body, received);
        parsers.release();
    }
    if (verdict.status != 200) {
        answerError(res, verdict.status, verdict.reason);
        logRequest(req, verdict.status, verdict.reason);
        return;
    }
    const size_t events = verdict.events.size();
    const auto result = committer.submit(std::move(verdict.events), deadline);
    switch (result.outcome) {
    case GroupCommitter::Outcome::Stored:
        answerJson(res, 200,
                   {{"accepted", result.counts.accepted}, {"duplicates", result.counts.duplicates}});
        logRequest(req, 200,
                   std::to_string(events) + " events: " + std::to_string(result.counts.accepted) +
                       " accepted, " + std::to_string(result.counts.duplicates) + " duplicates");
        return;
    case GroupCommitter::Outcome::Busy:
        answerError(res, 503, "busy, try again later");
        logRequest(req, 503, "too many events waiting for the store");
        return;
    case GroupCommitter::Outcome::Unavailable:
        answerError(res, 503, "store unavailable, try again later");
        logRequest(req, 503, "store unavailable: " + result.error);
        return;
    }
}

CollectorServer::CollectorServer(EventSink& sink, std::string key, BatchLimits batchLimits,
                                 ServerLimits serverLimits)
    : m_impl(std::make_unique<Impl>(sink, std::move(key), batchLimits, serverLimits)) {
    assert(serverLimits.connectionThreads >= 1 && serverLimits.parsers >= 1 && "a server needs a thread");
    Impl& impl = *m_impl;
    httplib::Server& server = impl.server;
    const size_t threads = serverLimits.connectionThreads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_read_timeout(serverLimits.ioTimeoutSeconds, 0);
    server.set_write_timeout(serverLimits.ioTimeoutSeconds, 0);
    // One request per connection: a refused body is then never read, and a slow client holds a
    // thread for one request only.
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(serverLimits.ioTimeoutSeconds);
    server.set_socket_options([&impl](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        impl.listenSocket = sock;
    });
    server.set_payload_max_length(batchLimits.maxBodyBytes);
    server.set_pre_routing_handler(
        [&impl](const httplib::Request& req, httplib::Response& res) { return impl.screen(req, res); });
    server.set_expect_100_continue_handler([&impl](const httplib::Request& req, httplib::Response& res) {
        return req.path == BATCH_PATH && impl.refuseLength(req, res) ? res.status : 100;
    });
    server.Post(BATCH_PATH,
                [&impl](const httplib::Request& req, httplib::Response& res) { impl.batch(req, res); });
    server.Get(HEALTH_PATH, [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok\n", "text/plain");
    });
}

CollectorServer::~CollectorServer() {
    stop();
}

int CollectorServer::bind(const std::string& address, int port) {
    const int bound = port == 0 ? m_impl->server.bind_to_any_port(address)
                                : (m_impl->server.bind_to_port(address, port) ? port : -1);
    // The library listens with a queue of 5 connections: many devices connecting at once
    // would find it full, and a connection that waits on it can miss its read time-out.
    if (bound > 0 && m_impl->listenSocket >= 0) ::listen(m_impl->listenSocket, SOMAXCONN);
    return bound;
}

bool CollectorServer::serve() {
    return m_impl->server.listen_after_bind();
}

void CollectorServer::stop() {
    m_impl->server.stop();
}

} // namespace ghost::services::collector
