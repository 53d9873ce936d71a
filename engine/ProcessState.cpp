/*
 * Keeps a process-wide, mutex-guarded list of named reset hooks, which resetAll copies under the
 * lock and then runs newest first.
 */
#include "engine/ProcessState.h"

#include <mutex>
#include <utility>
#include <vector>

namespace ghost {

namespace {
struct Hooks {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::function<void()>>> list;
};

Hooks& hooks() {
    // Never deleted, so the list stays usable while static objects are destroyed at exit.
    static Hooks* h = new Hooks();
    return *h;
}
} // namespace

void ProcessState::addResetHook(const std::string& name, std::function<void()> hook) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    for (auto& entry : h.list) {
        if (entry.first == name) {
            // The replacement keeps the old position: after registering A, B and A again, B still
            // runs before A.
            entry.second = std::move(hook);
            return;
        }
    }
    h.list.emplace_back(name, std::move(hook));
}

void ProcessState::resetAll() {
    std::vector<std::function<void()>> toRun;
    {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        for (auto it = h.list.rbegin(); it != h.list.rend(); ++it)
            toRun.push_back(it->second);
    }
    // Run outside the lock: a hook may register hooks of its own.
    for (auto& hook : toRun)
        if (hook) hook();
}

} // namespace ghost
