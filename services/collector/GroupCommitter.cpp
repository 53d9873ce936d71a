#include "services/collector/GroupCommitter.h"

#include <cassert>
#include <vector>

namespace ghost::services::collector {

GroupCommitter::GroupCommitter(EventSink& sink, Options options) : m_sink(sink), m_options(options) {
    assert(m_options.maxWaitingEvents >= 1 && "a committer that takes nothing would refuse every batch");
    m_thread = std::thread([this] { run(); });
}

GroupCommitter::~GroupCommitter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_arrived.notify_all();
    m_thread.join();
}

GroupCommitter::Result GroupCommitter::submit(EventBatch batch,
                                              std::chrono::steady_clock::time_point deadline) {
    auto waiting = std::make_shared<Waiting>();
    const size_t events = batch.size();
    waiting->batch = std::move(batch);
    waiting->arrived = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    if (m_stopping || (m_waitingEvents > 0 && m_waitingEvents + events > m_options.maxWaitingEvents)) {
        Result busy;
        busy.outcome = Outcome::Busy;
        return busy;
    }
    m_queue.push_back(waiting);
    m_waitingEvents += events;
    m_arrived.notify_one();
    if (m_finished.wait_until(lock, deadline, [&waiting] { return waiting->done; })) return waiting->result;
    // Still queued: take it out, so it is certainly not stored. Already in a write: it may yet
    // commit, and the device's retry is then a duplicate, which the store ignores.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (*it == waiting) {
            m_queue.erase(it);
            m_waitingEvents -= events;
            break;
        }
    }
    Result late;
    late.error = "not committed before the deadline";
    return late;
}

size_t GroupCommitter::waitingBatches() {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void GroupCommitter::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_arrived.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) return; // stopping, nothing left
        // Wait for others to join, unless there is enough for a write already. The window counts
        // from the oldest batch's arrival, so the time it waited for the last write counts too.
        const auto until = m_queue.front()->arrived + m_options.window;
        m_arrived.wait_until(lock, until,
                             [this] { return m_stopping || m_waitingEvents >= m_options.writeAtEvents; });
        if (m_queue.empty()) continue; // every one of them gave up meanwhile

        std::vector<std::shared_ptr<Waiting>> taken;
        size_t events = 0;
        while (!m_queue.empty() &&
               (taken.empty() || events + m_queue.front()->batch.size() <= m_options.maxEventsPerWrite)) {
            events += m_queue.front()->batch.size();
            taken.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        m_waitingEvents -= events;
        lock.unlock();

        std::vector<const EventBatch*> batches;
        batches.reserve(taken.size());
        for (const auto& w : taken)
            batches.push_back(&w->batch);
        std::vector<WriteCounts> counts;
        std::string error;
        const bool stored = m_sink.write(batches, counts, error);

        lock.lock();
        for (size_t i = 0; i < taken.size(); ++i) {
            taken[i]->done = true;
            taken[i]->result.outcome = stored ? Outcome::Stored : Outcome::Unavailable;
            if (stored)
                taken[i]->result.counts = counts[i];
            else
                taken[i]->result.error = error;
        }
        m_finished.notify_all();
    }
}

} // namespace ghost::services::collector
