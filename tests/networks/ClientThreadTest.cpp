/*
 * Checks the worker thread that runs posted work: it keeps the order, runs off the caller's thread
 * and can be used again after a stop. Results are read only after waitIdle, which marks the point
 * where the posted work is done.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "networks/common/ClientThread.h"

namespace ghost::networks {
namespace {

TEST(ClientThreadTest, RunsWorkInOrderOffTheCallersThreadAndRestartsAfterStop) {
    ClientThread thread("test-client");
    std::vector<int> order;
    // Atomic because the worker writes it.
    std::atomic<bool> offCaller{true};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 5; ++i)
        thread.post([&, i] {
            order.push_back(i);
            if (std::this_thread::get_id() == caller) offCaller = false;
        });
    ASSERT_TRUE(thread.waitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(offCaller);

    thread.stop();
    // No explicit restart: posting after a stop is enough to get work running again.
    thread.post([&] { order.push_back(5); });
    ASSERT_TRUE(thread.waitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(order.back(), 5);
}

TEST(ClientThreadTest, StopFromItsOwnWorkDropsTheRestAndLaterWorkStillRuns) {
    ClientThread thread("test-client");
    std::atomic<int> ran{0};
    thread.post([&] {
        ++ran;
        // Queued behind the work now running, so the stop on the next line drops it. Had it run,
        // the total would be 101.
        thread.post([&] { ran += 100; });
        thread.stop();
    });
    ASSERT_TRUE(thread.waitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(ran.load(), 1);

    thread.post([&] { ran += 10; });
    ASSERT_TRUE(thread.waitIdle(std::chrono::seconds(10)));
    // 1 from the first work and 10 from this one; the dropped 100 does not come back with the
    // restart.
    EXPECT_EQ(ran.load(), 11);
}

} // namespace
} // namespace ghost::networks
