#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace ghost {

/// Work handed to the main thread from any thread. The engine drains it at the start of
/// the next frame, in the order posted; work posted while draining runs a frame later.
class MainThreadQueue {
public:
    void post(std::function<void()> work);
    /// Runs everything posted before the call; returns how many ran. Main thread only.
    size_t drain();
    /// Drops pending work without running it (shutdown).
    void clear();
    size_t pending() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_work;
};

} // namespace ghost
