/*
 * Runs queued work one item at a time on a thread that the first post starts and a later post can
 * start again. One mutex guards the queue, the thread handle and the stopping and busy flags, and
 * is released while an item runs, so work may post more work.
 */
#include "networks/common/ClientThread.h"

#include <pthread.h>

namespace ghost::networks {

ClientThread::ClientThread(std::string name) : m_name(std::move(name)) {}

ClientThread::~ClientThread() {
    stop();
    // Only reached with a joinable thread when the owner is destroyed from its own thread.
    if (m_thread.joinable()) m_thread.detach();
}

void ClientThread::post(std::function<void()> work) {
    std::thread finished;
    {
        // A thread told to stop from inside its own work is still winding down; join it first.
        std::lock_guard lock(m_mutex);
        // The handle is moved out so that the join happens unlocked: the old thread needs this
        // mutex to leave run().
        if (m_stopping && m_thread.joinable() && std::this_thread::get_id() != m_threadId)
            finished = std::move(m_thread);
    }
    if (finished.joinable()) finished.join();
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) {
        m_stopping = false;
        // The new thread waits for the mutex in run(), so m_threadId is set before any work can
        // ask isCurrent().
        m_thread = std::thread([this] { run(); });
        m_threadId = m_thread.get_id();
    }
    m_work.push_back(std::move(work));
    m_wake.notify_one();
}

bool ClientThread::postAndWait(std::function<void()> work, std::chrono::milliseconds timeout) {
    post(std::move(work));
    // Waiting here would never see the thread idle, because the caller is its running item. The
    // new work runs after that item returns.
    if (isCurrent()) return true;
    return waitIdle(timeout);
}

void ClientThread::stop() {
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_work.clear();
        if (!m_thread.joinable()) return;
        m_stopping = true;
        m_wake.notify_one();
        // A thread cannot join itself. Its handle stays joinable with m_stopping set, for a later
        // post() or stop() from another thread to join.
        if (std::this_thread::get_id() == m_threadId) return;
        thread = std::move(m_thread);
    }
    thread.join();
    std::lock_guard lock(m_mutex);
    m_threadId = {};
    m_idle.notify_all();
}

bool ClientThread::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough, since the last item is taken off before it runs.
    return m_idle.wait_for(lock, timeout, [this] { return m_work.empty() && !m_busy; });
}

bool ClientThread::isCurrent() const {
    std::lock_guard lock(m_mutex);
    return std::this_thread::get_id() == m_threadId;
}

size_t ClientThread::pending() const {
    std::lock_guard lock(m_mutex);
    return m_work.size();
}

void ClientThread::run() {
    // Linux allows 15 characters and a terminator; a longer name would be rejected whole.
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
        // Stopping wins over work still queued.
        if (m_stopping) break;
        auto work = std::move(m_work.front());
        m_work.pop_front();
        // Set before unlocking, so no waiter can see an empty queue while this item is still to
        // run.
        m_busy = true;
        lock.unlock();
        work();
        // The work's captures may reach back into the client; release them unlocked.
        work = nullptr;
        lock.lock();
        m_busy = false;
        if (m_work.empty()) m_idle.notify_all();
    }
    m_busy = false;
    m_idle.notify_all();
}

} // namespace ghost::networks
