#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ghost::networks {

/// The debugger's hold on the sandbox: loads made to fail on demand. Only the sandboxes read
/// it, so it has no effect while the script (or a real network) serves the ads. Thread-safe.
namespace actions {

/// How a forced load fails; each sandbox reports it with its own code and message.
enum class LoadFailure { NoFill, Timeout, NetworkError };

/// "nofill", "timeout" or "network"; none for any other text.
std::optional<LoadFailure> parseLoadFailure(std::string_view text);
const char* loadFailureName(LoadFailure failure);

struct ForcedFailure {
    std::string network; ///< "admob", "topon" or "unityads"
    std::string unit;    ///< empty: the network's next load of any unit
    LoadFailure failure = LoadFailure::NoFill;
};

/// The next load of network (of that unit, or of any unit when unit is empty) fails so. Each
/// call holds for one load; several calls queue up in order.
void failNextLoad(const std::string& network, LoadFailure failure, const std::string& unit = {});
/// Called by a sandbox at each load: the first forced failure that matches, taken away.
std::optional<LoadFailure> takeForcedFailure(const std::string& network, const std::string& unit);
/// The forced failures not yet taken, in order.
std::vector<ForcedFailure> pendingFailures();
/// Forgets every forced failure (also a process reset hook).
void clearForcedFailures();

/// The index in a sandbox's failure list ordered {no fill, network error, time-out}.
size_t failureIndex(LoadFailure failure);

} // namespace actions
} // namespace ghost::networks
