// Analytics uploads: a frame that reports an event while a batch is in flight to a slow
// collector, against the same frame with no collector set.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "engine/Log.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNReport.h"
#include "sdk/bridge/DesktopBridge.h"
#include "testing/HeadlessEngine.h"

namespace {

const Tarn::EventParams PAIRS{{"ad-id", "ca-app-pub-000/111"}, {"event-name", "request"}, {"level", "12"}};
constexpr int FRAMES = 3000;

/// Answers each batch after a delay, so one is nearly always in flight.
class SlowCollector {
public:
    SlowCollector() {
        m_server.Post("/v1/batch", [this](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++m_batches;
            res.set_content(R"({"accepted":1,"duplicates":0})", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowCollector() {
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int batches() const { return m_batches; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_batches{0};
};

/// Seconds for FRAMES frames that each report one event; with a collector, uploads run beside.
double reportingFrames(const SlowCollector* collector, int* batchesDuring) {
    ghost::testing::resetProcessState();
    auto engine = std::make_unique<ghost::testing::HeadlessEngine>();
    ghost::Log::clearSinks();
    if (collector) Tarn::SdkSettings::setAnalyticsOverrides(collector->url(), std::string("bench-key"));
    Tarn::TARNReport::reportEvent("warm-up", PAIRS); // opens the store, starts the uploader
    const int before = collector ? collector->batches() : 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) {
        engine->step();
        Tarn::TARNReport::reportEvent("ad_event", PAIRS);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (batchesDuring) *batchesDuring = (collector ? collector->batches() : 0) - before;
    engine.reset();
    ghost::testing::resetProcessState();
    return seconds;
}

void BM_FrameWithUploadInFlight(benchmark::State& state) {
    SlowCollector collector;
    double idle = 0.0;
    double busy = 0.0;
    int batches = 0;
    for (auto _ : state) {
        idle += reportingFrames(nullptr, nullptr);
        int during = 0;
        busy += reportingFrames(&collector, &during);
        batches += during;
    }
    if (batches == 0) state.SkipWithError("no batch was in flight while the frames ran");
    state.counters["ratio_in_flight_to_idle"] = idle > 0.0 ? busy / idle : 0.0;
    state.counters["batches_during_frames"] = batches;
}
BENCHMARK(BM_FrameWithUploadInFlight)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
