#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "services/config/ConfigService.h"
#include "testing/TempDir.h"

namespace ghost::servicetest {

/// The configuration service in this process, on 127.0.0.1 with a port the system chooses,
/// serving a temporary folder; its log lines are captured.
class ConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_log = std::make_shared<CaptureSink>();
        m_sinks = Log::swapSinks({m_log});
    }
    void TearDown() override {
        stop();
        Log::swapSinks(std::move(m_sinks));
    }

    void start() {
        m_service =
            std::make_unique<services::ConfigService>(services::ConfigServiceOptions{root(), 0, "127.0.0.1"});
        std::string error;
        ASSERT_TRUE(m_service->listen(error)) << error;
        m_thread = std::thread([this] { m_service->serve(); });
    }
    void stop() {
        if (!m_service) return;
        m_service->stop();
        m_thread.join();
        m_service.reset();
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
    std::shared_ptr<CaptureSink> m_log;
    std::vector<std::shared_ptr<LogSink>> m_sinks;
    std::unique_ptr<services::ConfigService> m_service;
    std::thread m_thread;
};

inline const std::string GB_PATH = "/appserver/index.php/GetGBConfig";
inline const std::string AD_PATH = "/appserver/index.php/GetADConfig";

} // namespace ghost::servicetest
