#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "tests/LocalHttpServer.h"
#include "tests/app/GhostProcess.h"

namespace {

using namespace ghost::apptest;

/// A configuration service on 127.0.0.1 whose global endpoint answers with a set status.
class Service {
public:
    Service() {
        m_http.routes().Post(
            "/appserver/index.php/GetGBConfig", [this](const httplib::Request&, httplib::Response& res) {
                res.status = globalStatus.load();
                res.set_content(R"({"appname":"Remote Ghost","channel":"desktop"})", "application/json");
            });
        m_http.routes().Post("/appserver/index.php/GetADConfig",
                             [this](const httplib::Request&, httplib::Response& res) {
                                 ++adRequests;
                                 std::lock_guard lock(m_mutex);
                                 res.set_content(adAnswer, "application/json");
                             });
        m_port = m_http.start();
    }
    ~Service() { m_http.stop(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void setAdAnswer(std::string answer) {
        std::lock_guard lock(m_mutex);
        adAnswer = std::move(answer);
    }

    std::atomic<int> globalStatus{200};
    std::atomic<int> adRequests{0};

private:
    std::mutex m_mutex;
    std::string adAnswer = R"({"vendorList":[],"placeList":[]})";
    ghost::testsupport::LocalHttpServer m_http;
    int m_port = 0;
};

class RefreshCommand : public GhostProcessTest {
protected:
    /// Runs `ghost refresh-config` with the service and a data folder of its own.
    RunResult refresh() {
        return run({"refresh-config", "--config-service", service.base(), "--data-dir", dataDir()});
    }

    Service service;
};

TEST_F(RefreshCommand, StoresWhatTheServiceSentAndSaysSoOnTheNextRun) {
    const auto first = refresh();
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("answered, applied, stored under \"gbconfig\""), std::string::npos) << first.out;

    const auto second = refresh();
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_NE(second.out.find("global: " + service.base() +
                              "/appserver/index.php/GetGBConfig\n"
                              "  answered, unchanged (same as the stored copy)"),
              std::string::npos)
        << second.out;
}

TEST_F(RefreshCommand, FailsWhenAnEndpointDoesNotAnswer) {
    service.globalStatus = 500;

    const auto outcome = refresh();

    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.out.find("failed: HTTP 500"), std::string::npos) << outcome.out;
    EXPECT_EQ(service.adRequests.load(), 1) << "the advertising endpoint is still asked";
}

TEST_F(RefreshCommand, FailsWhenAnAnswerIsNotApplied) {
    service.setAdAnswer("this is not an advertising configuration");

    const auto outcome = refresh();

    EXPECT_EQ(outcome.status, 1) << outcome.out;
    EXPECT_NE(outcome.out.find("answered, not applied"), std::string::npos) << outcome.out;
}

// The address comes from the data folder's settings here, as the command line refuses it itself.
TEST_F(RefreshCommand, ARefusedServiceAddressIsSaidWithoutTheAddressAndFails) {
    std::filesystem::create_directories(dataDir());
    std::ofstream(std::filesystem::path(dataDir()) / "settings.json")
        << R"({"config_service": "http://player:secret@127.0.0.1:1"})";
    const auto r = run({"refresh-config", "--data-dir", dataDir()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("configuration service: refused"), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find("secret"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(service.adRequests.load(), 0);
}

} // namespace
