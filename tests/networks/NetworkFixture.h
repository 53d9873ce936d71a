#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "networks/common/Driver.h"
#include "networks/common/Script.h"
#include "testing/HeadlessEngine.h"

namespace ghost::networks::testsupport {

/// What a handler saw: its name, its text and whether it ran off the test's thread.
struct Seen {
    std::string what;
    std::string text;
    bool offTestThread = false;
    bool operator==(const Seen&) const = default;
};

/// Thread-safe log of handler calls.
class SeenLog {
public:
    void add(std::string what, std::string text = {}) {
        std::lock_guard lock(m_mutex);
        m_seen.push_back({std::move(what), std::move(text), std::this_thread::get_id() != m_testThread});
    }
    std::vector<Seen> all() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_seen.size();
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::thread::id m_testThread = std::this_thread::get_id();
};

/// Holds a handler on the client's thread until released, so a test can act while an event
/// is being handled there.
class HandlerGate {
public:
    /// From the handler: counts the entry, then waits for release (ten seconds at most).
    void hold() {
        ++m_entries;
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
    }
    bool waitEntered() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int entries() const { return m_entries; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
    std::atomic<int> m_entries{0};
};

/// Shuts the clients down from another thread while gate holds a handler, releasing it once
/// the events queued behind it are gone (pending() says how many are left).
inline void shutdownWhileHeld(HandlerGate& gate, const std::function<size_t()>& pending) {
    std::thread stopper([] { shutdownClients(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pending() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    gate.release();
    stopper.join();
}

/// A headless engine with the script driver; the process is reset before and after.
class ScriptedNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ghost::testing::resetProcessState();
        m_engine = std::make_unique<ghost::testing::HeadlessEngine>();
        m_script = &useScript();
    }
    void TearDown() override {
        shutdownClients();
        m_engine.reset();
        ghost::testing::resetProcessState();
    }
    ghost::testing::HeadlessEngine& headless() { return *m_engine; }
    Script& script() { return *m_script; }

    std::unique_ptr<ghost::testing::HeadlessEngine> m_engine;
    Script* m_script = nullptr;
};

/// A headless engine with the sandbox at fixed seeds and the given settings.
class SandboxNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ghost::testing::resetProcessState();
        m_engine = std::make_unique<ghost::testing::HeadlessEngine>();
    }
    void TearDown() override {
        shutdownClients();
        m_engine.reset();
        ghost::testing::resetProcessState();
    }
    static SandboxSettings fixedSeeds() {
        SandboxSettings s;
        s["admob"].seed = 1;
        s["topon"].seed = 2;
        s["unityads"].seed = 3;
        return s;
    }
    ghost::testing::HeadlessEngine& headless() { return *m_engine; }

    std::unique_ptr<ghost::testing::HeadlessEngine> m_engine;
};

} // namespace ghost::networks::testsupport
