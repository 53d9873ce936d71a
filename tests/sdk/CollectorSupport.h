#pragma once

// A collector on 127.0.0.1 for the upload tests: it keeps what it received and answers with
// the statuses a test scripts. The server unpacks a gzip body before its handler sees it, so
// the bytes as sent (signature, gzip) are checked on the transport's side, by SentBytes.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/Gzip.h"
#include "engine/Hmac.h"
#include "sdk/bridge/UploadTransport.h"
#include "tests/sdk/ConfigServiceSupport.h"

namespace uploadtest {

struct Received {
    std::string contentType;
    std::string contentEncoding;
    bool signed_ = false; ///< a signature header of the right shape came
    nlohmann::json body;  ///< discarded when the body did not parse
};

/// What went out of a transport, and whether it is what the collector checks.
struct Sent {
    std::string url;
    std::vector<std::string> headers;
    bool signatureGood = false;
    std::optional<std::string> json; ///< the body unpacked; none when it is no gzip stream
};

/// A transport that keeps the bytes it sends, then sends them on through the real one.
class SentBytes final : public Tarn::bridge::UploadTransport {
public:
    SentBytes(std::string key, std::vector<Sent>& sent) : m_key(std::move(key)), m_sent(sent) {}
    Answer post(const std::string& url, const std::string& body, std::vector<std::string> headers,
                const std::function<bool()>& cancelled) override {
        Sent s{url, headers, false, ghost::gzipDecompress(body, size_t{8} << 20)};
        for (const auto& h : headers)
            if (h == "X-Ghost-Signature: sha256=" + ghost::hmacSha256Hex(m_key, body)) s.signatureGood = true;
        m_sent.push_back(std::move(s));
        return m_http.post(url, body, std::move(headers), cancelled);
    }

private:
    std::string m_key;
    std::vector<Sent>& m_sent;
    Tarn::bridge::HttpUploadTransport m_http;
};

class Collector {
public:
    Collector() {
        m_server.Post("/v1/batch",
                      [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        flowtest::waitUntilRunning(m_server);
    }
    ~Collector() {
        m_server.stop();
        m_thread.join();
    }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    /// The statuses of the next answers, in order; 200 once they are used up.
    void script(std::vector<int> statuses) {
        std::lock_guard lock(m_mutex);
        m_statuses.assign(statuses.begin(), statuses.end());
    }
    std::vector<Received> received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    /// The ids of every event received, batch after batch.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& r : received())
            if (r.body.is_object())
                for (const auto& e : r.body["events"])
                    out.push_back(e["id"].get<std::string>());
        return out;
    }

private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        Received r;
        r.contentType = req.get_header_value("Content-Type");
        r.contentEncoding = req.get_header_value("Content-Encoding");
        const std::string signature = req.get_header_value("X-Ghost-Signature");
        r.signed_ = signature.size() == 7 + 64 && signature.rfind("sha256=", 0) == 0;
        r.body = nlohmann::json::parse(req.body, nullptr, false);
        std::lock_guard lock(m_mutex);
        m_received.push_back(r);
        int status = 200;
        if (!m_statuses.empty()) {
            status = m_statuses.front();
            m_statuses.pop_front();
        }
        res.status = status;
        res.set_content(status == 200 ? R"({"accepted":1,"duplicates":0})" : R"({"error":"scripted"})",
                        "application/json");
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::deque<int> m_statuses;
    std::vector<Received> m_received;
};

} // namespace uploadtest
