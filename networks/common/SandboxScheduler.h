#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ghost {
class Engine;
}

namespace ghost::networks {

/// Runs sandbox work on the main thread by engine frame time, from a frame hook of the
/// current engine, so a run with a fixed frame step and a fixed seed repeats exactly.
/// Process-wide; schedule() is safe from any thread.
class SandboxScheduler {
public:
    static SandboxScheduler& instance();

    /// Runs work in the first frame at which delaySeconds of frame time have passed since the
    /// frame that first saw it (0: that next frame). Work of equal due time runs in the order
    /// scheduled. Without an engine the work is dropped with one log line.
    void schedule(double delaySeconds, std::function<void()> work);
    /// Drops everything pending and detaches from the engine's frame hook.
    void clear();
    size_t pending() const;

private:
    struct Item {
        double delay = 0.0;
        double due = 0.0;
        bool timed = false;
        uint64_t order = 0;
        std::function<void()> work;
    };
    struct HookToken {
        std::atomic<SandboxScheduler*> owner{nullptr};
    };
    void onFrame(double now);
    void ensureHook(Engine& engine);

    mutable std::mutex m_mutex;
    std::vector<Item> m_items;
    uint64_t m_nextOrder = 0;
    Engine* m_hookEngine = nullptr;
    std::weak_ptr<HookToken> m_hookToken;
    bool m_hookRequested = false;
};

} // namespace ghost::networks
