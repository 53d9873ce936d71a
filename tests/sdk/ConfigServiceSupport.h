#pragma once

// A configuration service on 127.0.0.1 for the refresh tests.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/Task.h"
#include "tests/sdk/FlowSupport.h"

namespace flowtest {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline const std::string GB_PATH = "/appserver/index.php/GetGBConfig";
inline const std::string AD_PATH = "/appserver/index.php/GetADConfig";

/// stop() is only heard once the accept loop runs, so wait for it (bounded: a real thread).
inline void waitUntilRunning(httplib::Server& server) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

inline std::string decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

/// The form fields of a URL-encoded body, in the order sent.
inline Fields parseForm(const std::string& body) {
    Fields out;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!pair.empty())
            out.emplace_back(decode(pair.substr(0, eq)),
                             eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return out;
}

/// A configuration service on 127.0.0.1 with an OS-chosen port. Answers are set per
/// endpoint; every request's form is kept.
class ConfigService {
public:
    struct Answer {
        int status = 200;
        std::string body;
        bool hang = false; ///< hold the request until the service stops
    };

    ConfigService() {
        m_server.Post(GB_PATH,
                      [this](const httplib::Request& req, httplib::Response& res) { serve(0, req, res); });
        m_server.Post(AD_PATH,
                      [this](const httplib::Request& req, httplib::Response& res) { serve(1, req, res); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        flowtest::waitUntilRunning(m_server);
    }
    ~ConfigService() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        m_server.stop();
        m_thread.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void answer(int endpoint, Answer a) {
        std::lock_guard lock(m_mutex);
        m_answers[endpoint] = std::move(a);
    }
    std::vector<Fields> forms(int endpoint) const {
        std::lock_guard lock(m_mutex);
        return m_forms[endpoint];
    }

private:
    void serve(int endpoint, const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(m_mutex);
        m_forms[endpoint].push_back(parseForm(req.body));
        const Answer a = m_answers[endpoint];
        if (a.hang) m_released.wait_for(lock, std::chrono::seconds(20), [this] { return m_stopping; });
        res.status = a.status;
        res.set_content(a.body, "application/json");
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    Answer m_answers[2];
    std::vector<Fields> m_forms[2];
};

/// Runs a refresh task to its end while frames go on; bounded in real time because a real
/// server thread is on the other side. The number of frames it took.
inline int runToEnd(FlowWorld& world, ghost::Task task) {
    auto handle = world.engine().startTask(std::move(task));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int frames = 0;
    while (handle.running() && std::chrono::steady_clock::now() < deadline) {
        world.headless().step();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(handle.running()) << "the refresh did not end";
    return frames;
}

} // namespace flowtest
