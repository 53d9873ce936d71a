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

#include "engine/Http.h"
#include "engine/Task.h"
#include "tests/LocalHttpServer.h"
#include "tests/sdk/FlowSupport.h"

namespace flowtest {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline const std::string GB_PATH = "/appserver/index.php/GetGBConfig";
inline const std::string AD_PATH = "/appserver/index.php/GetADConfig";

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
            out.emplace_back(
                ghost::HttpClient::percentDecode(pair.substr(0, eq), true),
                eq == std::string::npos ? "" : ghost::HttpClient::percentDecode(pair.substr(eq + 1), true));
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
        m_http.routes().Post(
            GB_PATH, [this](const httplib::Request& req, httplib::Response& res) { serve(0, req, res); });
        m_http.routes().Post(
            AD_PATH, [this](const httplib::Request& req, httplib::Response& res) { serve(1, req, res); });
        m_port = m_http.start();
    }
    ~ConfigService() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        m_http.stop();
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

    ghost::testsupport::LocalHttpServer m_http;
    int m_port = 0;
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
