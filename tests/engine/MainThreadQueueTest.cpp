/*
 * Checks work handed from any thread to the main thread, which runs it when a frame is stepped.
 * Tests post closures through the engine, call step to drain the queue and look at what the
 * closures recorded. Those records need no lock, because the closures run on the thread that
 * steps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "testing/HeadlessEngine.h"

namespace {

TEST(MainThreadQueue, WorkFromSeveralThreadsRunsOnceInPostedOrderPerThread) {
    ghost::testing::HeadlessEngine h;
    constexpr int THREADS = 6;
    constexpr int PER_THREAD = 500;
    std::vector<std::vector<int>> seen(THREADS); // touched on the main thread only
    std::atomic<int> ready{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t) {
        posters.emplace_back([&, t] {
            // The threads spin until all six have started, so their posts overlap instead of
            // coming one thread after another.
            ++ready;
            while (ready.load() < THREADS) {
            }
            for (int i = 0; i < PER_THREAD; ++i)
                h.engine().post([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    // Frames run while the threads post: the queue is drained under contention.
    while (ready.load() < THREADS) {
    }
    // Five frames may end before the threads have finished posting, so the step after the joins
    // takes whatever is left.
    for (int frame = 0; frame < 5; ++frame)
        h.step();
    for (auto& p : posters)
        p.join();
    h.step();
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(PER_THREAD)) << "thread " << t;
        for (int i = 0; i < PER_THREAD; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
    EXPECT_EQ(h.engine().mainThreadQueue().pending(), 0u);
}

TEST(MainThreadQueue, WorkPostedWhileDrainingRunsNextFrame) {
    ghost::testing::HeadlessEngine h;
    std::vector<uint64_t> frames;
    h.engine().post([&] {
        frames.push_back(h.engine().time().frameCount);
        // The inner closure is posted during a drain and has to wait for the next one. The
        // recorded counts are therefore 0 and 1, not 0 twice.
        h.engine().post([&] { frames.push_back(h.engine().time().frameCount); });
    });
    EXPECT_TRUE(frames.empty());
    h.step();
    // Drained before the frame advances its count.
    EXPECT_EQ(frames, std::vector<uint64_t>{0});
    h.step();
    EXPECT_EQ(frames, (std::vector<uint64_t>{0, 1}));
}

TEST(MainThreadQueue, ThrowingWorkIsLoggedAndTheRestRuns) {
    ghost::testing::HeadlessEngine h;
    bool after = false;
    // The exception must not leave step nor keep the closure queued behind it from running.
    h.engine().post([] { throw std::runtime_error("bad work"); });
    h.engine().post([&] { after = true; });
    h.step();
    EXPECT_TRUE(after);
    EXPECT_EQ(h.log().count("bad work"), 1u);
}

} // namespace
