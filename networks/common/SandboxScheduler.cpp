/*
 * Holds timed work from any thread and runs it from an engine frame hook. schedule() queues an
 * item and, if no live hook exists, posts ensureHook to the engine; onFrame then stamps new items
 * with a due time, takes out those that are due and runs them. The hook holds the only lasting
 * strong reference to a shared token, so the scheduler's weak pointer tells whether the hook still
 * exists.
 */
#include "networks/common/SandboxScheduler.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace ghost::networks {

SandboxScheduler& SandboxScheduler::instance() {
    static SandboxScheduler scheduler;
    return scheduler;
}

void SandboxScheduler::schedule(double delaySeconds, std::function<void()> work) {
    Engine* engine = Engine::currentOrNull();
    if (!engine) {
        Log::error("networks: no engine is running, a scheduled ad event is dropped");
        return;
    }
    std::lock_guard lock(m_mutex);
    // Only the delay is known here; the due time waits for the first frame that sees the item. A
    // negative delay counts as zero.
    m_items.push_back(Item{std::max(0.0, delaySeconds), 0.0, false, m_nextOrder++, std::move(work)});
    // The hook must be added on the main thread, and a hook of an engine that has gone was
    // released with it, which the expired token shows.
    if (m_hookEngine != engine || m_hookToken.expired()) {
        // One posted request serves all items scheduled before it runs; a different engine needs a
        // request of its own.
        if (!m_hookRequested || m_hookEngine != engine) {
            m_hookRequested = true;
            m_hookEngine = engine;
            engine->post([this, engine] { ensureHook(*engine); });
        }
    }
}

void SandboxScheduler::ensureHook(Engine& engine) {
    std::shared_ptr<HookToken> token;
    {
        std::lock_guard lock(m_mutex);
        m_hookRequested = false;
        // Between the post and this call, clear() or another engine may have taken over, or an
        // earlier request may have installed the hook already. Adding a second one would run
        // onFrame twice a frame.
        if (m_hookEngine != &engine || !m_hookToken.expired()) return;
        token = std::make_shared<HookToken>();
        token->owner = this;
        m_hookToken = token;
    }
    Engine* e = &engine;
    engine.addFrameHook([token, e] {
        if (auto* owner = token->owner.load()) owner->onFrame(e->time().time);
    });
}

void SandboxScheduler::onFrame(double now) {
    std::vector<Item> due;
    {
        std::lock_guard lock(m_mutex);
        for (auto& item : m_items)
            if (!item.timed) {
                // Stamped once: a 0.5 s delay first seen at time 10.0 is due at 10.5 and runs in
                // the first frame at or past that.
                item.timed = true;
                item.due = now + item.delay;
            }
        auto split = std::stable_partition(m_items.begin(), m_items.end(),
                                           [now](const Item& item) { return item.due > now; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(m_items.end()));
        m_items.erase(split, m_items.end());
    }
    std::stable_sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Runs with the mutex released, so work may call schedule() again; what it adds waits for a
    // later frame.
    for (auto& item : due)
        item.work();
}

void SandboxScheduler::clear() {
    std::lock_guard lock(m_mutex);
    m_items.clear();
    // The engine keeps its hook, but with a null owner the hook does nothing. Resetting the fields
    // below makes the next schedule() request a new one.
    if (auto token = m_hookToken.lock()) token->owner = nullptr;
    m_hookToken.reset();
    m_hookEngine = nullptr;
    m_hookRequested = false;
}

size_t SandboxScheduler::pending() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

} // namespace ghost::networks
