#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/Log.h"
#include "services/config/ConfigService.h"
#include "testing/TempDir.h"

namespace ghost::servicetest {

inline const std::string GB_PATH = "/appserver/index.php/GetGBConfig";
inline const std::string AD_PATH = "/appserver/index.php/GetADConfig";
inline const std::string FORM = "did=0123&package_name=game&channel=default&os=Android";

/// A plain TCP client of 127.0.0.1, for what an HTTP library would not send: half requests,
/// trickled headers, lies about the body. Every wait has a bound, so a fault fails, never hangs.
class RawClient {
public:
    explicit RawClient(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }
    bool send(std::string_view bytes) const {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    /// Waits up to bound for bytes or the end; appends them to received(). False when the
    /// server neither sent nor closed in time.
    bool waitForData(std::chrono::milliseconds bound) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(bound.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            m_closed = true;
        else
            m_received.append(buffer, static_cast<size_t>(n));
        return true;
    }
    /// Reads until one whole answer (headers and Content-Length body) or the end arrived.
    /// An answer to HEAD has no body: withBody false.
    std::string readAnswer(std::chrono::milliseconds bound = std::chrono::seconds(20), bool withBody = true) {
        m_withBody = withBody;
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!m_closed && !wholeAnswer()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !waitForData(left)) break;
        }
        const size_t length = wholeAnswer();
        std::string answer = m_received.substr(0, length ? length : m_received.size());
        m_received.erase(0, answer.size());
        return answer;
    }
    /// Reads until the server closes; false when it has not within bound.
    bool waitUntilClosed(std::chrono::milliseconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!m_closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !waitForData(left)) return false;
        }
        return true;
    }
    bool closed() const { return m_closed; }
    const std::string& received() const { return m_received; }

private:
    /// The length of the first whole answer in received(), 0 while it is incomplete.
    size_t wholeAnswer() const {
        const size_t end = m_received.find("\r\n\r\n");
        if (end == std::string::npos) return 0;
        size_t body = 0;
        const std::string head = m_received.substr(0, end);
        const size_t at = head.find("Content-Length: ");
        if (at != std::string::npos && m_withBody) body = std::stoul(head.substr(at + 16));
        return m_received.size() >= end + 4 + body ? end + 4 + body : 0;
    }

    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    bool m_withBody = true;
    std::string m_received;
};

inline std::string postRequest(const std::string& path, const std::string& form = FORM,
                               const std::string& extraHeaders = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
}

/// The configuration service in this process, on 127.0.0.1 with a port the system chooses,
/// serving a temporary folder; its log lines are captured.
class ConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_log = std::make_shared<CaptureSink>();
        m_sinks = Log::swapSinks({m_log});
        m_options.root = root();
        m_options.port = 0;
        m_options.threads = 2;
        std::filesystem::create_directories(root());
    }
    void TearDown() override {
        stop();
        Log::swapSinks(std::move(m_sinks));
    }

    void start() {
        m_service = std::make_unique<services::ConfigService>(m_options);
        std::string error;
        ASSERT_TRUE(m_service->listen(error)) << error;
        m_served = std::async(std::launch::async, [this] { m_service->serve(); });
    }
    /// Stops the service; false when serve() did not return within bound.
    bool stop(std::chrono::milliseconds bound = std::chrono::seconds(60)) {
        if (!m_service) return true;
        m_service->stop();
        const bool ended = m_served.wait_for(bound) == std::future_status::ready;
        m_served.wait();
        m_service.reset();
        return ended;
    }

    std::filesystem::path root() const { return m_dir.path() / "root"; }
    void write(const std::string& relative, std::string_view bytes) const {
        m_dir.write(std::filesystem::path("root") / relative, bytes);
    }
    int port() const { return m_service->port(); }

    /// The status of a refresh's POST to endpoint, -1 when nothing was answered.
    int post(const std::string& endpoint, const std::string& package, const std::string& channel) {
        httplib::Client client("127.0.0.1", port());
        const httplib::Params form = {
            {"did", "0123"}, {"package_name", package}, {"channel", channel}, {"os", "Android"}};
        auto res = client.Post(endpoint.c_str(), form);
        return res ? res->status : -1;
    }

    testing::TempDir m_dir;
    services::ConfigServiceOptions m_options;
    std::shared_ptr<CaptureSink> m_log;
    std::vector<std::shared_ptr<LogSink>> m_sinks;
    std::unique_ptr<services::ConfigService> m_service;
    std::future<void> m_served;
};

} // namespace ghost::servicetest
