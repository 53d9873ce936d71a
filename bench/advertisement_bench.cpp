// Ad mediation: choosing and showing one of three ready controllers, and applying the
// packaged advertising configuration.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "networks/common/Driver.h"
#include "networks/common/Script.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "testing/HeadlessEngine.h"

namespace {

using Tarn::Json;
using Tarn::advertisement::AdvertManager;

// Starts from a reset process state and hands the engine to the caller, who keeps it alive for the
// whole benchmark and releases it after the final reset.
std::unique_ptr<ghost::testing::HeadlessEngine> quietEngine() {
    ghost::testing::resetProcessState();
    auto engine = std::make_unique<ghost::testing::HeadlessEngine>();
    // The capture sink would keep every line in memory for the whole run.
    ghost::Log::clearSinks();
    return engine;
}

// Set anew by each freshManager call and null before the first; the benchmark loop uses it to
// empty the recorded calls.
ghost::networks::Script* g_script = nullptr;

/// A process without a manager, on the script driver, with the given configuration stored.
AdvertManager& freshManager(const std::string& config) {
    // The reset comes first, since it would otherwise undo the steps below; the configuration is
    // stored before getInstance, so it is already in the preferences when the manager is made.
    ghost::ProcessState::resetAll();
    ghost::Log::clearSinks();
    g_script = &ghost::networks::useScript();
    Tarn::TARNUtil::setPreferenceString(Tarn::TARNUtil::PREFERENCE_TAG_ADCONFIG, config);
    return *AdvertManager::getInstance(std::string("bench"), std::string("bench"), false);
}

// Times placement->show alone: the configuration, the manager and the three loaded controllers are
// prepared before the loop. playModel goes into the placement's configuration, so both captures
// run the same code.
void AdvertPlacementShowOfThreeReady(benchmark::State& state, const char* playModel) {
    auto engine = quietEngine();
    Json adList = Json::array();
    // The three entries differ only in adid, so no other field favours one of them.
    for (const char* id : {"t1", "t2", "t3"})
        adList.push_back(Json{{"source", "TopOn"}, {"adid", id}, {"loadSecond", 0}, {"showTimes", 0}});
    const Json config{{"vendorList", Json::array({Json{{"name", "TopOn"}, {"appid", "id|key"}}})},
                      {"placeList", Json::array({Json{{"name", "levelend_it"},
                                                      {"type", "Interstitial"},
                                                      {"playModel", playModel},
                                                      {"launchTime", 0},
                                                      {"show", true},
                                                      {"adList", adList}}})}};
    AdvertManager& manager = freshManager(config.dump());
    auto* placement = manager.getPlacement(std::string("levelend_it"));
    // Calling baseOnLoaded directly after load reports the ad as loaded without waiting for a
    // network's answer.
    for (size_t i = 0; i < placement->controllerCount(); ++i) {
        placement->controller(i)->load({}, placement);
        placement->controller(i)->baseOnLoaded();
    }
    int64_t shown = 0;
    for (auto _ : state) {
        shown += placement->show({}, nullptr) ? 1 : 0;
        // The mask is zero at multiples of 4096: 4095 leaves the record alone, 4096 clears it.
        // Memory stays bounded, and the clearing, which is timed too, is spread over many shows.
        if ((shown & 0xfff) == 0) g_script->clear(); // the script records every call
    }
    // One refused show leaves shown below the iteration count, and the result is then reported as
    // an error, because its time would not be that of a show.
    if (shown != state.iterations()) state.SkipWithError("a show was refused");
    ghost::testing::resetProcessState();
    engine.reset();
}
BENCHMARK_CAPTURE(AdvertPlacementShowOfThreeReady, priority, "Priority")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AdvertPlacementShowOfThreeReady, rotate, "Rotate")->Unit(benchmark::kMicrosecond);

// Times libInitByJConfig on the packaged file, which is read and parsed once before the loop.
void AdvertLibInitPackagedConfig(benchmark::State& state) {
    auto engine = quietEngine();
    const auto text = ghost::readTextFile(ghost::testing::sourceAssetsDir() / "adcfg.json");
    if (!text) {
        state.SkipWithError("no packaged adcfg.json");
        return;
    }
    const Json config = Json::parse(*text, nullptr, false);
    const std::string empty = R"({"vendorList":[],"placeList":[]})";
    for (auto _ : state) {
        // Each iteration gets a new manager with empty lists, so no pass finds the previous one's
        // placements; making it stays off the clock.
        state.PauseTiming();
        AdvertManager& manager = freshManager(empty);
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager.libInitByJConfig(config));
    }
    ghost::testing::resetProcessState();
    engine.reset();
}
BENCHMARK(AdvertLibInitPackagedConfig)->Unit(benchmark::kMicrosecond);

} // namespace
