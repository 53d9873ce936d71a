/*
 * Times the delivery of scripted ad events to their handlers for two ad networks, in batches of 1
 * and of 100. Each benchmark resets the process state, starts a headless engine, selects the
 * script and registers a counting handler. Every iteration then raises one batch and waits for its
 * delivery. The clients are shut down while engine and counter still exist.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "networks/admob/AdMobScript.h"
#include "networks/common/Driver.h"
#include "networks/topon/ATInterstitialAd.h"
#include "networks/topon/TopOnScript.h"
#include "testing/HeadlessEngine.h"

namespace {

// Cost of one AdMob event from the raising call to its handler on the client's thread,
// measured over batches so the hand-over is what is timed, not the wait.
void BM_AdMobEventDelivery(benchmark::State& state) {
    ghost::testing::resetProcessState();
    {
        ghost::testing::HeadlessEngine headless;
        ghost::networks::useScript();
        auto ad = std::make_shared<ghost::admob::InterstitialAd>("bench");
        // Atomic because the handler adds to it on the client's thread while this thread reads it.
        std::atomic<int64_t> handled{0};
        ad->OnAdOpening.add(
            [&](const ghost::admob::AdObject&, const ghost::admob::AdEventArgs&) { ++handled; });
        const auto batch = state.range(0);
        for (auto _ : state) {
            for (int64_t i = 0; i < batch; ++i)
                ghost::admob::script::raiseOpening(ad);
            // One wait per batch: at 100 its cost is spread over 100 events, at 1 a single event
            // bears it all.
            ghost::admob::script::waitForDelivery();
        }
        // Counts events, not iterations: 50 iterations of 100 give 5000 items.
        state.SetItemsProcessed(state.iterations() * batch);
        benchmark::DoNotOptimize(handled.load());
        ghost::networks::shutdownClients();
    }
    ghost::testing::resetProcessState();
}
BENCHMARK(BM_AdMobEventDelivery)->Arg(1)->Arg(100);

// The same for a TopOn notice through the one listener of its format.
void BM_TopOnNoticeDelivery(benchmark::State& state) {
    ghost::testing::resetProcessState();
    {
        ghost::testing::HeadlessEngine headless;
        ghost::networks::useScript();
        struct Counting : ghost::topon::ATInterstitialListener {
            std::atomic<int64_t> loaded{0};
            void onInterstitialLoaded(const std::string&) override { ++loaded; }
        } listener;
        ghost::topon::ATInterstitialAd::setListener(&listener);
        const auto batch = state.range(0);
        for (auto _ : state) {
            for (int64_t i = 0; i < batch; ++i)
                ghost::topon::script::raiseInterstitial([](auto& l) { l.onInterstitialLoaded("bench"); });
            ghost::topon::script::waitForDelivery();
        }
        state.SetItemsProcessed(state.iterations() * batch);
        // The listener is a local registered by address, so it is taken off before the block ends
        // its life.
        ghost::topon::ATInterstitialAd::removeListener(&listener);
        ghost::networks::shutdownClients();
    }
    ghost::testing::resetProcessState();
}
BENCHMARK(BM_TopOnNoticeDelivery)->Arg(1)->Arg(100);

} // namespace
