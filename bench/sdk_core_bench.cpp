// SDK core: the cost of an analytics event end to end (bridge and event store included)
// against building its parameter string alone, and localized lookups.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/Log.h"
#include "sdk/TARNLocalization.h"
#include "sdk/TARNReport.h"
#include "testing/HeadlessEngine.h"

namespace {

// Shared by the event and the parameter-string measurements, so their ratio compares work on the
// same pairs.
const Tarn::EventParams FIVE_PAIRS{{"ad-id", "ca-app-pub-000/111"},
                                   {"event-name", "request"},
                                   {"placement", "levelend_it"},
                                   {"level", "12"},
                                   {"RunCount", "3"}};

// The process state is reset before the engine is made, so one benchmark's settings and open
// stores don't reach the next. The caller owns the engine.
std::unique_ptr<ghost::testing::HeadlessEngine> quietEngine(ghost::SystemLanguage language) {
    ghost::testing::resetProcessState();
    ghost::testing::HeadlessOptions options;
    options.language = language;
    auto engine = std::make_unique<ghost::testing::HeadlessEngine>(options);
    // The capture sink would keep every line in memory for the whole run.
    ghost::Log::clearSinks();
    return engine;
}

void SdkReportEventStored(benchmark::State& state) {
    auto engine = quietEngine(ghost::SystemLanguage::English);
    Tarn::TARNReport::reportEvent("warm-up", FIVE_PAIRS); // opens the bridge and the store

    using Clock = std::chrono::steady_clock;
    // Started after the warm-up event, so opening the bridge and the store isn't counted.
    const auto start = Clock::now();
    for (auto _ : state)
        Tarn::TARNReport::reportEvent("ad_event", FIVE_PAIRS);
    const double reportSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    const auto paramStart = Clock::now();
    // Repeats exactly as many times as the loop above, so the two totals can be divided directly
    // without a cost per call. DoNotOptimize keeps the unused string from being dropped.
    for (int64_t i = 0; i < state.iterations(); ++i)
        benchmark::DoNotOptimize(Tarn::TARNReport::buildParamString(&FIVE_PAIRS));
    const double paramSeconds = std::chrono::duration<double>(Clock::now() - paramStart).count();

    state.counters["ratio_to_param_string"] = paramSeconds > 0 ? reportSeconds / paramSeconds : 0.0;
    // The engine is destroyed first, while the process state it was running with still stands, and
    // only then is that state reset.
    engine.reset();
    ghost::testing::resetProcessState();
}
BENCHMARK(SdkReportEventStored)->Unit(benchmark::kMicrosecond);

void SdkBuildParamString(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Tarn::TARNReport::buildParamString(&FIVE_PAIRS));
}
BENCHMARK(SdkBuildParamString);

// One body for both languages. The language is set before the first lookup, which is the one that
// loads the tables, so the loop measures lookups alone.
void SdkGetString(benchmark::State& state, ghost::SystemLanguage language) {
    auto engine = quietEngine(language);
    Tarn::TARNLocalization::getString("appname"); // loads the tables
    for (auto _ : state)
        benchmark::DoNotOptimize(Tarn::TARNLocalization::getString("selectchar"));
    engine.reset();
    ghost::testing::resetProcessState();
}
BENCHMARK_CAPTURE(SdkGetString, english, ghost::SystemLanguage::English);
BENCHMARK_CAPTURE(SdkGetString, chinese, ghost::SystemLanguage::Chinese);

} // namespace
