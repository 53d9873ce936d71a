#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "networks/common/Driver.h"

namespace ghost::networks {

class Script;

/// What the clients share about the driver in force. Thread-safe.
namespace driver {

enum class Network { AdMob, TopOn, UnityAds };

bool scripted();
/// Records a call while the script runs; nothing otherwise.
void record(const char* network, const char* operation, std::vector<std::string> args = {});
NetworkSandboxSettings settingsFor(Network network);
/// Makes sure shutdownClients() runs when the process state is reset.
void ensureResetHook();

} // namespace driver

/// Latencies, fills and failures of one network's sandbox, repeatable for a fixed seed.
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
    const NetworkSandboxSettings& settings() const { return m_settings; }

private:
    NetworkSandboxSettings m_settings;
    std::mt19937_64 m_engine;
};

} // namespace ghost::networks
