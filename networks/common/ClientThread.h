#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ghost::networks {

/// A client's own thread: runs posted work in order. Started by the first post; stop() drops
/// what is still pending and joins, so the thread never outlives its owner.
class ClientThread {
public:
    explicit ClientThread(std::string name);
    ~ClientThread();
    ClientThread(const ClientThread&) = delete;
    ClientThread& operator=(const ClientThread&) = delete;

    /// Any thread. Work posted after stop() starts the thread again.
    void post(std::function<void()> work);
    /// Posts work and, unless called from the thread itself, waits until the thread is idle
    /// again, so whatever the work hands on (a post to the main-thread queue) has happened in
    /// the caller's frame. False when the thread did not finish within the timeout.
    bool postAndWait(std::function<void()> work,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Drops pending work, waits for the running item, joins. From the thread itself it only
    /// drops the pending work (a join there would never return).
    void stop();
    /// Waits until nothing is pending or running; false on time-out.
    bool waitIdle(std::chrono::milliseconds timeout);
    bool isCurrent() const;
    size_t pending() const;

private:
    void run();

    std::string m_name;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_work;
    std::thread m_thread;
    std::thread::id m_threadId;
    bool m_stopping = false;
    bool m_busy = false;
};

} // namespace ghost::networks
