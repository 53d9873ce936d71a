/*
 * Keeps one process-wide, mutex-guarded queue of load failures asked for in advance. failNextLoad
 * appends an entry and takeForcedFailure removes the first one that fits a load, so an entry is
 * spent on a single load. The functions that touch the queue reach it through forced(), whose
 * first use also registers the reset hook that empties it. The remaining functions turn a failure
 * kind into its text or list position, or text back into a kind.
 */
#include "networks/common/SandboxActions.h"

#include <mutex>

#include "engine/ProcessState.h"

namespace ghost::networks::actions {
namespace {

struct Forced {
    std::mutex mutex;
    std::vector<ForcedFailure> queue;
};

// Returns the queue unlocked; callers take its mutex themselves before touching it.
Forced& forced() {
    static Forced f;
    static std::once_flag once;
    std::call_once(once,
                   [] { ProcessState::addResetHook("networks.actions", [] { clearForcedFailures(); }); });
    return f;
}

} // namespace

std::optional<LoadFailure> parseLoadFailure(std::string_view text) {
    if (text == "nofill") return LoadFailure::NoFill;
    if (text == "timeout") return LoadFailure::Timeout;
    if (text == "network") return LoadFailure::NetworkError;
    return std::nullopt;
}

const char* loadFailureName(LoadFailure failure) {
    switch (failure) {
    case LoadFailure::NoFill:
        return "nofill";
    case LoadFailure::Timeout:
        return "timeout";
    case LoadFailure::NetworkError:
        return "network";
    }
    return "nofill";
}

// The positions differ from the enum's own order: Timeout is the second enumerator but gives 2, so
// a plain cast would pick the wrong entry.
size_t failureIndex(LoadFailure failure) {
    switch (failure) {
    case LoadFailure::NoFill:
        return 0;
    case LoadFailure::NetworkError:
        return 1;
    case LoadFailure::Timeout:
        return 2;
    }
    return 0;
}

void failNextLoad(const std::string& network, LoadFailure failure, const std::string& unit) {
    auto& f = forced();
    std::lock_guard lock(f.mutex);
    f.queue.push_back({network, unit, failure});
}

std::optional<LoadFailure> takeForcedFailure(const std::string& network, const std::string& unit) {
    auto& f = forced();
    std::lock_guard lock(f.mutex);
    for (auto it = f.queue.begin(); it != f.queue.end(); ++it) {
        // An entry without a unit matches any unit of its network, and queue order beats
        // exactness. With {"admob", "", NoFill} queued before {"admob", "b", Timeout}, the first
        // load of "b" takes NoFill and the second takes Timeout.
        if (it->network != network || (!it->unit.empty() && it->unit != unit)) continue;
        const LoadFailure failure = it->failure;
        f.queue.erase(it);
        return failure;
    }
    return std::nullopt;
}

std::vector<ForcedFailure> pendingFailures() {
    auto& f = forced();
    std::lock_guard lock(f.mutex);
    return f.queue;
}

void clearForcedFailures() {
    auto& f = forced();
    std::lock_guard lock(f.mutex);
    f.queue.clear();
}

} // namespace ghost::networks::actions
