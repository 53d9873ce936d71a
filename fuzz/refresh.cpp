// Serves arbitrary answers from a configuration service on 127.0.0.1 and runs the real
// refresh over them (request, apply, store), then the next start from what was stored and a
// level win. The input is the global answer, a NUL byte, then the advertising answer.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engine/ProcessState.h"
#include "fuzz/FuzzSupport.h"
#include "networks/common/Driver.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"

namespace {

class Service {
public:
    Service() {
        m_server.Post("/appserver/index.php/GetGBConfig",
                      [this](const httplib::Request&, httplib::Response& res) { serve(0, res); });
        m_server.Post("/appserver/index.php/GetADConfig",
                      [this](const httplib::Request&, httplib::Response& res) { serve(1, res); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void answer(std::string global, std::string advertising) {
        std::lock_guard lock(m_mutex);
        m_answers[0] = std::move(global);
        m_answers[1] = std::move(advertising);
    }

private:
    void serve(int endpoint, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        res.set_content(m_answers[endpoint], "application/json");
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_answers[2];
};

/// Starts the SDK as a fresh process would, over whatever the store holds.
void start(const Service& service) {
    ghost::ProcessState::resetAll();
    ghost::networks::useScript();
    Tarn::SdkSettings::setOverrides(service.base(), std::nullopt);
    Tarn::TARNManager::init();
}

void winALevel() {
    Tarn::TARNManager::levelStart({}, std::string("1"), 1, std::nullopt);
    Tarn::TARNManager::levelSuccess({}, std::string("1"), 1, std::nullopt, std::nullopt, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& headless = ghost::fuzz::engine();
    // Never torn down: the server thread outlives every input and ends with the process.
    static auto* service = new Service();
    const auto parts = ghost::fuzz::splitInput(ghost::fuzz::textOf(data, size), 2);
    service->answer(parts[0], parts[1]);
    Tarn::TARNUtil::delPreference(Tarn::TARNUtil::PREFERENCE_TAG_GBCONFIG);
    Tarn::TARNUtil::delPreference(Tarn::TARNUtil::PREFERENCE_TAG_ADCONFIG);

    start(*service);
    auto handle = headless.engine().startTask(Tarn::TARNManager::updateRemoteConfig());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handle.running() && std::chrono::steady_clock::now() < deadline)
        headless.step();
    ghost::fuzz::require(!handle.running());
    winALevel();

    // A stored copy is one the next start can use.
    const auto stored = Tarn::TARNUtil::getPreferenceString(Tarn::TARNUtil::PREFERENCE_TAG_GBCONFIG);
    start(*service);
    winALevel();
    if (stored && !stored->empty()) ghost::fuzz::require(Tarn::TARNManager::m_gbcfgJson.has_value());
    ghost::ProcessState::resetAll();
    return 0;
}
