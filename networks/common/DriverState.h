#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "networks/common/AdValue.h"
#include "networks/common/Driver.h"

namespace ghost::networks {

/// The note a sandbox draws on an ad served without personalisation.
inline constexpr const char* NON_PERSONALISED_LABEL = "Non-personalised";

/// What the clients share about the driver in force. Thread-safe.
namespace driver {

/// Records a call while the script runs; nothing otherwise.
void record(const char* network, const char* operation, std::vector<std::string> args = {});
/// The sandbox settings of one network (the defaults while the script runs).
NetworkSandboxSettings settingsFor(const std::string& network);
/// Adds a client to those shutdownClients() resets; a client calls it on every start-up path,
/// only its first call counts.
void registerClient(const char* network, void (*reset)());

} // namespace driver

/// One client's driver (its sandbox or its script, behind the client's own driver interface),
/// picked once when the client is first used after a start or a reset, as a factory picks a
/// platform's implementation. Thread-safe.
template <class Driver> class DriverSlot {
public:
    using SandboxFactory = std::shared_ptr<Driver> (*)(const NetworkSandboxSettings&);
    using ScriptFactory = std::shared_ptr<Driver> (*)();

    DriverSlot(const char* network, SandboxFactory sandbox, ScriptFactory script)
        : m_network(network), m_sandbox(sandbox), m_script(script) {}

    std::shared_ptr<Driver> get() {
        {
            std::lock_guard lock(m_mutex);
            if (m_driver) return m_driver;
        }
        // Made outside the lock: reading the settings logs, and a log sink may call a client.
        auto made =
            currentDriver() == DriverKind::Script ? m_script() : m_sandbox(driver::settingsFor(m_network));
        std::lock_guard lock(m_mutex);
        if (!m_driver) m_driver = std::move(made);
        return m_driver;
    }
    void reset() {
        std::shared_ptr<Driver> dropped;
        std::lock_guard lock(m_mutex);
        dropped.swap(m_driver);
    }

private:
    const char* m_network;
    SandboxFactory m_sandbox;
    ScriptFactory m_script;
    std::mutex m_mutex;
    std::shared_ptr<Driver> m_driver;
};

/// Latencies, fills and failures of one network's sandbox, repeatable for a fixed seed.
/// Not thread-safe: its sandbox guards it.
class SandboxDice {
public:
    explicit SandboxDice(const NetworkSandboxSettings& settings);
    /// Seconds from a load to its outcome, within the latency range.
    double latency();
    bool fills();
    /// One of the failure texts.
    const std::string& pick(const std::vector<std::string>& texts);
    /// A number in [0, count); 0 when count is 0.
    size_t index(size_t count);
    /// The value of one shown ad of the unit: its eCPM per impression, varied by up to a
    /// fifth either way. Drawn from a stream of its own, so pricing never moves the latencies
    /// and fills of a seeded run.
    AdValue paid(const std::string& network, const std::string& unitId, PricedKind kind);
    const NetworkSandboxSettings& settings() const { return m_settings; }

private:
    NetworkSandboxSettings m_settings;
    std::mt19937_64 m_engine;
    std::mt19937_64 m_priceEngine;
};

} // namespace ghost::networks
