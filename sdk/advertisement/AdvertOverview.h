#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tarn::advertisement {

/// A picture of the mediation layer at one moment, made by AdvertManager::inspect() for the
/// inspector overlay, `ghost ads` and tests. Plain values only: it holds no reference into
/// the layer and may be kept or copied freely.

struct ControllerInspection {
    std::string network; ///< "Admob", "TopOn" or "Unity"
    std::string unitId;  ///< the unit id in effect (the test unit in debug mode)
    std::string state;   ///< "idle", "loading", "loaded" or "error"
    int32_t loads = 0;   ///< requests made to the network
    int32_t failures = 0;
    int32_t shows = 0;
    std::string lastError; ///< empty when none
    /// Seconds from the last request to its fill; negative until a request filled.
    double lastFillSeconds = -1.0;
    /// Seconds until the loaded ad expires; negative when it never expires or is not loaded.
    double expirySecondsLeft = -1.0;
    int32_t showsOfThisLoad = 0;  ///< shows since the last fill
    int32_t showTimesLimit = 0;   ///< "showTimes": 0 or less is no limit
    int32_t paidEvents = 0;       ///< paid events the network reported
    int64_t revenueMicros = 0;    ///< their sum, in millionths of the currency unit
    std::string currency;         ///< of the last paid event; empty before any
    int32_t retryFailures = 0;    ///< failed loads in a row, with the placement's "retry" on
    double retryInSeconds = -1.0; ///< seconds until the next try; negative when none waits
};

struct PlacementInspection {
    std::string name;
    std::string type;      ///< "Interstitial", "Banner", ...
    std::string playModel; ///< "Priority", "Rotate" or "Random"
    int32_t launchTime = 0;
    bool enabled = false;                          ///< "show"
    int32_t lastIndex = -1;                        ///< controller of the last show, -1 before any
    std::vector<ControllerInspection> controllers; ///< in order of preference
    int64_t revenueMicros = 0;                     ///< the controllers' revenue summed
    bool retry = false;                            ///< "retry" is on
    int32_t capSession = -1;                       ///< "caps.session"; -1: no cap
    int32_t capDay = -1;                           ///< "caps.day"; -1: no cap
    int32_t sessionShows = 0;                      ///< shows counted this launch (with a cap)
    int32_t dayShows = 0;                          ///< shows counted today (with a cap)
    std::string capHeld;                           ///< the cap that refuses a show now; empty: none
};

struct VendorInspection {
    std::string name;
    std::string appId; ///< with any app key masked
};

/// The level-based pacing of one placement (the level-end interstitial).
struct PacingInspection {
    std::string placement;
    int32_t lowestLevel = 0;
    int32_t levelInterval = 0;
    /// Level ends still to skip before the next show; -1 before the first paced show.
    int32_t intervalCounter = -1;
    int32_t coolingSeconds = 0;
    /// Seconds until a show is allowed again; 0 when cooled (or no cooling is set).
    int64_t coolingSecondsLeft = 0;
    int32_t levelNum = 0; ///< the SDK's level counter
};

/// The player's consent as the networks receive it.
struct ConsentInspection {
    bool required = false;           ///< the global configuration's "consent_required"
    std::string personalisedAds;     ///< "unknown", "granted" or "denied"
    std::string analytics;           ///< "unknown", "granted" or "denied"
    bool childDirected = false;      ///< the publisher's flag
    bool personalisedAllowed = true; ///< what the networks are told
    bool analyticsUploads = true;    ///< whether analytics events may be uploaded
    int32_t waitingRequests = 0;     ///< ad requests and start-ups waiting for the answer
};

struct AdvertInspection {
    bool ready = false; ///< false before the SDK started the ad manager
    ConsentInspection consent;
    std::vector<VendorInspection> vendors;
    std::vector<PlacementInspection> placements; ///< by name
    PacingInspection pacing;
};

/// "APPID|APPKEY" with the key replaced by asterisks; a TopOn vendor's id without "|" (it may
/// be the key alone) wholly; other ids unchanged.
std::string maskAppKey(const std::string& vendor, const std::string& appId);

} // namespace Tarn::advertisement
