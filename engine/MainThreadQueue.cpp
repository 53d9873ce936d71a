/*
 * Collects work posted from any thread and runs it, in posting order, on the thread that calls
 * drain.
 */
#include "engine/MainThreadQueue.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace ghost {

void MainThreadQueue::post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(m_mutex);
    m_work.push_back(std::move(work));
}

size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        // Taking the batch out lets work run without the lock, so it may post again; that waits
        // for the next drain.
        batch.swap(m_work);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            Log::error(std::string("engine: posted work failed: ") + e.what());
        } catch (...) {
            Log::error("engine: posted work failed");
        }
    }
    return batch.size();
}

void MainThreadQueue::clear() {
    // Declared before the lock, so the dropped work is destroyed after the unlock and its
    // destructors may use the queue.
    std::vector<std::function<void()>> dropped;
    std::lock_guard lock(m_mutex);
    dropped.swap(m_work);
}

size_t MainThreadQueue::pending() const {
    std::lock_guard lock(m_mutex);
    return m_work.size();
}

} // namespace ghost
