#pragma once

#include <cstddef>
#include <string>

namespace Tarn::advertisement {

/// The mediation debugger's actions, for the F12 inspector and `ghost ads`: load or show one
/// chosen unit, make a network's next load fail, expire a unit's cached ad, reset a
/// placement's pacing. They exist only where the sandbox serves the ads: while the tests'
/// script (or any other driver) stands behind the clients, every action is refused. Each
/// action writes one log line (tag AdvertDebugger) and returns it. Main thread only.
class AdvertDebugger {
public:
    static constexpr const char* TAG = "AdvertDebugger";

    /// How a forced load fails; each sandbox reports it with its own code and message.
    enum class LoadFailure { NoFill, Timeout, NetworkError };

    struct Result {
        bool done = false;
        std::string line; ///< what was done, or why nothing was
    };

    /// Whether the sandbox serves the ads, so that the actions are offered.
    static bool available();

    /// Asks the placement's index-th controller (0 first) for an ad.
    static Result load(const std::string& placement, size_t index);
    /// Shows the placement's index-th controller's ad when it is ready (no pacing, no caps).
    static Result show(const std::string& placement, size_t index);
    /// Loads the whole placement, as the game's load does.
    static Result loadPlacement(const std::string& placement);
    /// Shows the placement as the game's show does (pacing aside): the first ready controller
    /// from the play model's start, so a unit made to fail hands the show to the next one.
    static Result showPlacement(const std::string& placement);
    /// The next load of network ("admob", "topon", "unityads"; also the configuration's
    /// "Admob", "TopOn", "Unity") of unit (empty: of any unit) fails so.
    static Result failNextLoad(const std::string& network, LoadFailure failure, const std::string& unit = {});
    /// "topon:nofill" or "admob:timeout:UNIT", as `ghost ads --fail` takes it.
    static Result failNextLoad(const std::string& rule);
    /// The placement's index-th controller's cached ad reads as expired at its next check.
    static Result expire(const std::string& placement, size_t index);
    /// Forgets the placement's level pacing (interval counter, cooling time) and its cap counts.
    static Result resetPacing(const std::string& placement);

    /// The sandbox's client name of a network name, or empty when it names none.
    static std::string clientName(const std::string& network);
};

} // namespace Tarn::advertisement
