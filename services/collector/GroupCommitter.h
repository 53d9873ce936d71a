#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "services/collector/EventSink.h"

namespace ghost::services::collector {

/// Gathers the batches that arrive within a short window into one write of the sink and
/// answers each caller only once that write has committed. Owns the one thread that writes;
/// submit() may be called from any number of threads until the committer is destroyed.
class GroupCommitter {
public:
    struct Options {
        /// How long the oldest waiting batch waits, from its arrival, for others to join. [Units: ms]
        std::chrono::milliseconds window{2};
        /// A write takes whole batches up to this many events (at least one batch).
        size_t maxEventsPerWrite = 20'000;
        /// With this many events waiting, a write starts without waiting for the window.
        size_t writeAtEvents = 5'000;
        /// Over this many events waiting, a new batch is turned away at once. [Limit: >= 1]
        size_t maxWaitingEvents = 200'000;
    };

    enum class Outcome {
        Stored,      ///< committed; counts holds what it came to
        Unavailable, ///< the store failed the write, or it was not committed before the deadline
        Busy,        ///< too much already waiting: not queued at all
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        WriteCounts counts;
        std::string error; ///< the store's reason, for Unavailable
    };

    GroupCommitter(EventSink& sink, Options options);
    /// Writes what is waiting, then stops the thread.
    ~GroupCommitter();
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;

    /// Blocks until the batch is committed, the write failed, or deadline passes; a batch not
    /// yet taken by a write when its deadline passes is dropped unwritten.
    Result submit(EventBatch batch, std::chrono::steady_clock::time_point deadline);
    /// Batches queued and not yet taken by a write.
    size_t waitingBatches();

private:
    struct Waiting {
        EventBatch batch;
        std::chrono::steady_clock::time_point arrived;
        bool done = false;
        Result result;
    };

    void run();

    EventSink& m_sink;
    Options m_options;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Waiting>> m_queue;
    size_t m_waitingEvents = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace ghost::services::collector
