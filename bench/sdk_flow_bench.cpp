// The SDK's flow: a frame while a configuration refresh is in flight against a frame with no
// request, the level-paced show on a loaded placement, and start-up from a fresh data folder.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "engine/Bridge.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "networks/common/Driver.h"
#include "networks/unityads/UnityAdsScript.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNManager.h"
#include "sdk/advertisement/AdvertManager.h"
#include "testing/HeadlessEngine.h"

namespace {

using ghost::testing::HeadlessEngine;
using Clock = std::chrono::steady_clock;

const std::string BRIDGE_CLASS = "com.moltrix.pendel.MTXInterfManager";

/// Takes every bridge call and does nothing, so the figures are the SDK's own.
class NullBridge : public ghost::BridgeClass {
public:
    void callStatic(std::string_view, const ghost::BridgeArgs&) override {}
};

/// A configuration service that answers each request after a delay.
class SlowService {
public:
    explicit SlowService(std::chrono::milliseconds delay) : m_delay(delay) {
        auto handler = [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_stop.wait_for(lock, m_delay, [this] { return m_stopping; });
            res.set_content("{}", "application/json");
        };
        m_server.Post("/appserver/index.php/GetGBConfig", handler);
        m_server.Post("/appserver/index.php/GetADConfig", handler);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!m_server.is_running() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowService() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_stop.notify_all();
        m_server.stop();
        m_thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    std::chrono::milliseconds m_delay;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
};

/// The repository's assets with the SDK started on the scripted networks, the log quiet.
struct StartedSdk {
    StartedSdk() {
        ghost::testing::resetProcessState();
        ghost::networks::useScript();
        headless = std::make_unique<HeadlessEngine>();
        ghost::Log::clearSinks();
        headless->engine().bridge().registerClass(BRIDGE_CLASS, std::make_shared<NullBridge>());
    }
    ~StartedSdk() {
        headless.reset();
        ghost::testing::resetProcessState();
    }
    std::unique_ptr<HeadlessEngine> headless;
};

struct Ticker : ghost::Component {
    uint64_t ticks = 0;
    void update() override { ++ticks; }
};

double nanosPerFrame(ghost::Engine& engine, int frames) {
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i)
        engine.runFrame();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / frames;
}

// Frames with no request, then as many frames while the refresh waits on a service that
// answers after one second; "ratio" is the second cost over the first and should stay near 1.
// The argument is the number of trivial components in the scene (0: an empty frame, where
// the HTTP poll is all there is to measure).
void BM_FrameWhileRefreshInFlight(benchmark::State& state) {
    constexpr int FRAMES = 5000;
    SlowService service(std::chrono::seconds(1));
    StartedSdk sdk;
    Tarn::SdkSettings::setOverrides(service.base(), std::nullopt);
    Tarn::TARNManager::init();
    auto& engine = sdk.headless->engine();
    ghost::GameObject* object = nullptr;
    for (int64_t i = 0; i < state.range(0); ++i) {
        if (i % 10 == 0) object = &engine.createObject("o" + std::to_string(i));
        object->addComponent<Ticker>();
    }
    for (int i = 0; i < 10; ++i)
        engine.runFrame();

    double idle = 0;
    double inFlight = 0;
    for (auto _ : state) {
        idle = nanosPerFrame(engine, FRAMES);
        const auto handle = engine.startTask(Tarn::TARNManager::updateRemoteConfig());
        engine.runFrame(); // the request goes out
        if (engine.http().inFlight() == 0) {
            state.SkipWithError("the refresh request was not in flight");
            break;
        }
        inFlight = nanosPerFrame(engine, FRAMES);
        if (engine.http().inFlight() == 0) {
            state.SkipWithError("the request ended before the frames were measured");
            break;
        }
        state.PauseTiming();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (handle.running() && Clock::now() < deadline) {
            engine.runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.ResumeTiming();
    }
    state.counters["idle_ns_per_frame"] = idle;
    state.counters["inflight_ns_per_frame"] = inFlight;
    state.counters["ratio"] = idle > 0 ? inFlight / idle : 0;
}
BENCHMARK(BM_FrameWhileRefreshInFlight)->Arg(0)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The level-paced show of "levelend_it" with its ad ready at every call (no interval, no
// cooling): parameters, counter, facade, placement, controller and network.
void BM_ShowOrLoadByParamLoaded(benchmark::State& state) {
    StartedSdk sdk;
    Tarn::TARNManager::init();
    Tarn::TARNManager::m_advertParam.emplace(); // pacing without interval or cooling
    auto& engine = sdk.headless->engine();
    auto* manager = Tarn::TARNManager::m_adManager;
    auto* placement =
        manager != nullptr ? manager->getPlacement(Tarn::TARNManager::AD_LEVELEND_INTERTISITIAL) : nullptr;
    if (placement == nullptr) {
        state.SkipWithError("no levelend_it placement");
        return;
    }
    // A shown ad is used up: its Unity units are made ready again before every call.
    auto makeReady = [&] {
        for (size_t i = 0; i < placement->controllerCount(); ++i) {
            auto* controller = placement->controller(i);
            if (controller->source() != "Unity") continue;
            if (auto id = controller->ID()) {
                ghost::unityads::script::setReady(*id, true);
                ghost::unityads::script::raiseReady(*id);
            }
        }
        engine.runFrame();
    };
    makeReady();
    if (!Tarn::TARNManager::isLoadAdvertment(Tarn::TARNManager::AD_LEVELEND_INTERTISITIAL)) {
        state.SkipWithError("levelend_it did not load");
        return;
    }
    int64_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        makeReady();
        state.ResumeTiming();
        shown += Tarn::TARNManager::showOrLoadAdvertmentByParam(Tarn::TARNManager::AD_LEVELEND_INTERTISITIAL,
                                                                nullptr, 5);
    }
    state.counters["shown"] =
        benchmark::Counter(static_cast<double>(shown) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ShowOrLoadByParamLoaded);

// TARNManager.init with the packaged gbcfg.json and adcfg.json, in a fresh data folder each
// time (engine creation left out of the figure).
void BM_InitFromFreshDataFolder(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto sdk = std::make_unique<StartedSdk>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Tarn::TARNManager::init());
        state.PauseTiming();
        sdk.reset();
        state.ResumeTiming();
    }
}
// Each iteration makes and removes a whole data folder outside the timing: a fixed count
// keeps that from taking minutes.
BENCHMARK(BM_InitFromFreshDataFolder)->Iterations(40)->Unit(benchmark::kMicrosecond);

} // namespace
