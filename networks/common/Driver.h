#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ghost::networks {

/// Sandbox behaviour of one network. Times are seconds of engine frame time.
struct NetworkSandboxSettings {
    double minLatency = 0.5;   ///< shortest time from a load to its outcome (inclusive) [Limit: 0 to 3600]
    double maxLatency = 1.5;   ///< longest time from a load to its outcome (inclusive) [Limit: min to 3600]
    double fillRate = 1.0;     ///< chance that a load fills [Limit: 0 to 1]
    double showDuration = 3.0; ///< how long the headless surface keeps a full-screen ad up [Limit: 0 to 3600]
    uint64_t seed = 0;         ///< 0: seeded from the system; any other value repeats a run
    /// Units that become ready by themselves after start-up (for a network that makes its units
    /// ready without a request; any other unit becomes ready a latency after it is first asked
    /// about).
    std::vector<std::string> units;
    /// eCPM by unit id, in currency units per thousand impressions [Limit: 0 to 1000]; a unit not
    /// named here is priced by defaultEcpm.
    std::map<std::string, double> ecpm;
};

/// Sandbox behaviour of every network by its name ("admob", "topon", "unityads"), as read from
/// "ad_sandbox.json" in the raw asset folder. A network not named has the defaults, which fill
/// every load.
struct SandboxSettings {
    std::map<std::string, NetworkSandboxSettings> networks;

    /// The network's settings, made with the defaults when absent.
    NetworkSandboxSettings& operator[](const std::string& network) { return networks[network]; }
    /// The network's settings, or the defaults.
    NetworkSandboxSettings of(const std::string& network) const;

    /// Parses the settings file's text: one object per network. Missing keys keep their
    /// defaults; a text that is not a JSON object gives no value.
    static std::optional<SandboxSettings> parse(const std::string& text);
    /// Reads "ad_sandbox.json" from the current engine's raw asset folder. A missing or
    /// malformed file is one log line and the defaults.
    static SandboxSettings load();
};

enum class DriverKind { Sandbox, Script };

class Script;

/// Selects what stands behind the clients, for the whole process. Until one of these is called
/// the sandbox runs with the settings file's values (read on first use). Switching stops the
/// clients' threads and drops every pending event; each client picks its driver again when it
/// is next used.
void useSandbox();
void useSandbox(const SandboxSettings& settings);
/// The script for tests: nothing happens by itself; see Script.
Script& useScript();
DriverKind currentDriver();
/// The sandbox settings in force (the defaults while the script runs).
SandboxSettings sandboxSettings();

/// Stops the clients' threads, dropping pending events, and forgets every ad object, listener
/// and start-up; the next call on a client starts afresh with the driver in force. Also runs
/// as a process reset hook, which also returns the driver to the sandbox.
void shutdownClients();

} // namespace ghost::networks
