/*
 * Measures the engine's frame loop, its preference store and its log file with Google Benchmark.
 * Each benchmark creates its own headless engine and does its setup before the timed loop, so only
 * the loop body counts. The preference benchmarks separate the cost of a call from the cost of
 * writing: some only set or get, others end every iteration with endFrame or flush.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "testing/HeadlessEngine.h"

namespace {

using ghost::testing::HeadlessEngine;

// The least work an update can do, so the measured time is mostly the loop's own.
struct Ticker : ghost::Component {
    uint64_t ticks = 0;
    void update() override { ++ticks; }
};

// Per-frame cost of the loop itself, with N trivial components on N/10 objects.
void BM_FrameLoop(benchmark::State& state) {
    HeadlessEngine h;
    const auto components = static_cast<int>(state.range(0));
    ghost::GameObject* object = nullptr;
    for (int i = 0; i < components; ++i) {
        // The first pass, with i at 0, always creates an object, so the pointer is set before its
        // first use; 100 components make 10 objects.
        if (i % 10 == 0) object = &h.engine().createObject("o" + std::to_string(i));
        object->addComponent<Ticker>();
    }
    h.step(); // start phase out of the way
    for (auto _ : state)
        h.engine().runFrame();
    // With 1,000 components and a 5 µs frame the rate is 1e-6 / 5e-6 = 0.2, inverted to 5 ns. With
    // no components there is nothing to divide by.
    if (components > 0) {
        // Inverted rate: nanoseconds per component per frame.
        state.counters["ns_per_component"] =
            benchmark::Counter(static_cast<double>(components) * 1e-9,
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}
// Arg(0) gives the cost of a frame without any Ticker.
BENCHMARK(BM_FrameLoop)->Arg(0)->Arg(100)->Arg(1000);

// Made before the timed loops so that building the strings is not measured.
std::vector<std::string> keys(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("key" + std::to_string(i));
    return out;
}

// A frame that changes 1,000 values, then its end-of-frame write (one transaction).
void BM_PreferenceSetThousandThenFrameWrite(benchmark::State& state) {
    HeadlessEngine h;
    ghost::PreferenceStore& p = h.engine().preferences();
    const auto k = keys(1000);
    // Keeps rising across iterations, so each set gives a key a value different from its last.
    int32_t value = 0;
    for (auto _ : state) {
        for (const auto& key : k)
            p.setInt(key, ++value);
        p.endFrame();
    }
}
BENCHMARK(BM_PreferenceSetThousandThenFrameWrite)->Unit(benchmark::kMillisecond);

// A typical frame: one value changed, written at the end of the frame.
void BM_PreferenceFrameWriteOneChange(benchmark::State& state) {
    HeadlessEngine h;
    ghost::PreferenceStore& p = h.engine().preferences();
    int32_t value = 0;
    for (auto _ : state) {
        p.setInt("COINS", ++value);
        p.endFrame();
    }
}
BENCHMARK(BM_PreferenceFrameWriteOneChange)->Unit(benchmark::kMicrosecond);

// Makes the same single change as the benchmark above but writes it with flush, so the two can be
// compared.
void BM_PreferenceFlushOneChange(benchmark::State& state) {
    HeadlessEngine h;
    ghost::PreferenceStore& p = h.engine().preferences();
    int32_t value = 0;
    for (auto _ : state) {
        p.setInt("COINS", ++value);
        p.flush();
    }
}
BENCHMARK(BM_PreferenceFlushOneChange)->Unit(benchmark::kMicrosecond);

void BM_PreferenceSet(benchmark::State& state) {
    HeadlessEngine h;
    ghost::PreferenceStore& p = h.engine().preferences();
    const auto k = keys(1000);
    size_t i = 0;
    // The index wraps around: call 1,000 uses key0 again.
    for (auto _ : state)
        p.setString(k[i++ % k.size()], "value");
}
BENCHMARK(BM_PreferenceSet);

void BM_PreferenceGet(benchmark::State& state) {
    HeadlessEngine h;
    ghost::PreferenceStore& p = h.engine().preferences();
    const auto k = keys(1000);
    // Every key is stored beforehand, so the timed lookups find a value and do not fall back to
    // -1.
    for (const auto& key : k)
        p.setInt(key, 1);
    p.flush();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.getInt(k[i++ % k.size()], -1));
}
BENCHMARK(BM_PreferenceGet);

// One line to the file sink alone (console off).
void BM_LogLineToFile(benchmark::State& state) {
    HeadlessEngine h;
    ghost::Log::clearSinks();
    ghost::Log::addSink(std::make_shared<ghost::FileSink>(h.dataDir() / "bench.log"));
    const std::string line = "TARNMSG AdvertPlacement adver levelend_it show request accepted";
    for (auto _ : state)
        ghost::Log::message(line);
    // The sinks are reached through static calls and would outlive this function, so they are
    // reset while the engine and its data folder still exist.
    ghost::Log::reset();
}
BENCHMARK(BM_LogLineToFile);

} // namespace
