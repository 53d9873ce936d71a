/*
 * Checks how batches submitted from several threads are grouped into writes and how each caller
 * gets its result. The sink's gate makes the timing certain: a test waits until the first write is
 * inside the sink, submits more batches while it is held there, then opens the gate and looks at
 * the recorded writes. The gate has to open before the threads are joined, because their submit()
 * calls are waiting for that write.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "services/collector/GroupCommitter.h"

namespace ghost::servicestest {
namespace {

using services::collector::EventBatch;
using services::collector::EventSink;
using services::collector::GroupCommitter;
using services::collector::WriteCounts;
using namespace std::chrono_literals;

/// Records each write's batches; holds every write until opened, and fails them when told.
class GatedSink final : public EventSink {
public:
    bool open(std::string&) override { return true; }
    bool opensLater() const override { return false; }
    // Records the batches before it waits, so a test can see a write that is still held, and a
    // write that fails is recorded too. Waiting on the condition variable gives up the mutex,
    // which lets openGate() and writes() run meanwhile. A batch needs at least one event, as its
    // first id stands for it.
    bool write(const std::vector<const EventBatch*>& batches, std::vector<WriteCounts>& counts,
               std::string& error) override {
        std::unique_lock lock(m_mutex);
        m_writes.emplace_back();
        for (const EventBatch* batch : batches)
            m_writes.back().push_back(batch->front().eventId);
        // Wakes waitForWrites(), which shares this condition variable with the gate.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        if (m_fail) {
            error = "disk full";
            return false;
        }
        counts.clear();
        // One entry per batch, in the order given: all its events count as accepted.
        for (const EventBatch* batch : batches)
            counts.push_back({batch->size(), 0});
        return true;
    }
    std::string describe() const override { return "gated"; }
    std::chrono::milliseconds gatherWindow() const override { return 0ms; }
    size_t maxEventsPerWrite() const override { return 20'000; }

    // The gate does not close again, so later writes pass straight through. m_fail is read after
    // the wait, so it also decides the write being held at the moment.
    void openGate(bool fail = false) {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_fail = fail;
        m_changed.notify_all();
    }
    // Has no time limit: if the write does not come, the test hangs here.
    void waitForWrites(size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_writes.size() >= count; });
    }
    std::vector<std::vector<std::string>> writes() {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_fail = false;
    std::vector<std::vector<std::string>> m_writes; ///< the first event id of each batch, per write
};

// Just the first event gets the id, the one GatedSink records. events must be at least 1.
EventBatch batchNamed(const std::string& id, size_t events = 1) {
    EventBatch batch(events);
    batch.front().eventId = id;
    return batch;
}

// A deadline far enough away that it plays no part in the test.
auto later() {
    return std::chrono::steady_clock::now() + 60s;
}

void waitForQueue(GroupCommitter& committer, size_t batches) {
    while (committer.waitingBatches() < batches)
        std::this_thread::yield();
}

TEST(GroupCommitterTest, BatchesArrivingDuringAWriteShareTheNextAndAreAnsweredAfterIt) {
    GatedSink sink;
    GroupCommitter committer(sink, {0ms, 20'000, 5'000, 200'000});
    std::atomic<int> answered{0};
    std::vector<std::thread> devices;
    // Sized before the threads start: each thread writes its own element, and the vector does not
    // grow under them.
    std::vector<GroupCommitter::Result> results(20);
    devices.emplace_back([&] {
        results[0] = committer.submit(batchNamed("first", 2), later());
        ++answered;
    });
    // Without this wait the other batches could join the first in its write, and the grouping
    // checked below would depend on luck.
    sink.waitForWrites(1);
    for (int i = 1; i < 20; ++i)
        devices.emplace_back([&, i] {
            results[i] = committer.submit(batchNamed("b" + std::to_string(i)), later());
            ++answered;
        });
    waitForQueue(committer, 19);
    EXPECT_EQ(answered.load(), 0) << "no batch is answered before its write commits";
    sink.openGate();
    for (auto& device : devices)
        device.join();

    const auto writes = sink.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], std::vector<std::string>{"first"});
    // Just the number is checked, since the 19 threads may queue in any order.
    EXPECT_EQ(writes[1].size(), 19u);
    EXPECT_EQ(results[0].outcome, GroupCommitter::Outcome::Stored);
    EXPECT_EQ(results[0].counts.accepted, 2u);
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(results[i].counts.accepted, 1u);
}

TEST(GroupCommitterTest, FailedWriteAnswersEveryBatchOfItUnavailable) {
    GatedSink sink;
    // The gate is open from the start here, so no write is held. The four batches may share one
    // write or be spread over several; each of those fails, so the results are the same.
    sink.openGate(/*fail=*/true);
    GroupCommitter committer(sink, {5ms, 20'000, 5'000, 200'000});
    std::vector<std::thread> devices;
    std::vector<GroupCommitter::Result> results(4);
    for (int i = 0; i < 4; ++i)
        devices.emplace_back(
            [&, i] { results[i] = committer.submit(batchNamed("b" + std::to_string(i)), later()); });
    for (auto& device : devices)
        device.join();
    for (const auto& result : results) {
        EXPECT_EQ(result.outcome, GroupCommitter::Outcome::Unavailable);
        EXPECT_EQ(result.error, "disk full");
        EXPECT_EQ(result.counts.accepted, 0u);
    }
}

TEST(GroupCommitterTest, BatchPastItsDeadlineBeforeAWriteTookItIsNeverWritten) {
    GatedSink sink;
    GroupCommitter committer(sink, {0ms, 20'000, 5'000, 200'000});
    std::thread first([&] { committer.submit(batchNamed("first"), later()); });
    sink.waitForWrites(1);
    // Runs on the test's own thread while the first write is held, so no write can take the batch
    // in its 20 ms and the call returns by its deadline.
    const auto late = committer.submit(batchNamed("late"), std::chrono::steady_clock::now() + 20ms);
    EXPECT_EQ(late.outcome, GroupCommitter::Outcome::Unavailable);
    sink.openGate();
    first.join();
    // A batch still left in the queue would go out with this one or in a write of its own; the
    // checks below rule out both.
    committer.submit(batchNamed("after"), later());
    const auto writes = sink.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], std::vector<std::string>{"after"});
}

TEST(GroupCommitterTest, TooMuchWaitingTurnsNewBatchesAwayAtOnce) {
    GatedSink sink;
    GroupCommitter committer(sink, {0ms, 100, 100, 150});
    std::thread first([&] { committer.submit(batchNamed("first", 100), later()); });
    sink.waitForWrites(1);
    std::thread second([&] { committer.submit(batchNamed("second", 100), later()); });
    waitForQueue(committer, 1);
    // The first 100 events are already in the write and the second 100 are waiting. Another 100
    // would make 200, past the 150 in the options. The call has to return while the gate is
    // closed, or the test would stall here.
    const auto third = committer.submit(batchNamed("third", 100), later());
    EXPECT_EQ(third.outcome, GroupCommitter::Outcome::Busy);
    sink.openGate();
    first.join();
    second.join();
    EXPECT_EQ(sink.writes().size(), 2u);
}

} // namespace
} // namespace ghost::servicestest
