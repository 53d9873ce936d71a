/*
 * Guards the life of an interstitial with its loaded and destroyed flags: a load clears the loaded
 * flag, and a show uses it up before asking the driver for the screen. Calls are recorded before
 * any check, so refused ones appear in a script's record too.
 */
#include "networks/admob/InterstitialAd.h"

#include "engine/Log.h"
#include "networks/admob/AdMobClient.h"
#include "networks/common/DriverState.h"

namespace ghost::admob {

using namespace detail;
namespace calls = networks::driver;

InterstitialAd::InterstitialAd(std::string unitId) : AdObject(std::move(unitId)) {
    calls::record(NETWORK, "createInterstitialAd", {this->unitId()});
}

InterstitialAd::~InterstitialAd() = default;

bool InterstitialAd::isDestroyed() const {
    return AdObjectAccess::isDestroyed(*this);
}

void InterstitialAd::loadAd(const AdRequest& /*request*/) {
    calls::record(NETWORK, "loadAd", {"interstitial", unitId()});
    if (isDestroyed()) {
        Log::warning("admob: loadAd on a destroyed interstitial " + unitId() + "; ignored");
        return;
    }
    // A new request gives up an ad that was already loaded; show() is refused until the next
    // loaded event.
    AdObjectAccess::loaded(*this) = false;
    driver()->load(*this);
}

bool InterstitialAd::isLoaded() const {
    calls::record(NETWORK, "isLoaded", {"interstitial", unitId()});
    return !AdObjectAccess::isDestroyed(*this) && AdObjectAccess::isLoaded(*this);
}

void InterstitialAd::show() {
    calls::record(NETWORK, "show", {"interstitial", unitId()});
    // One loaded ad is shown once.
    if (isDestroyed() || !AdObjectAccess::loaded(*this).exchange(false)) {
        // A refused show is only logged and raises no event, unlike that of a rewarded ad.
        Log::warning("admob: the interstitial " + unitId() + " is not loaded; show ignored");
        return;
    }
    driver()->showFullScreen(*this, false);
}

void InterstitialAd::destroy() {
    calls::record(NETWORK, "destroy", {"interstitial", unitId()});
    // The driver is not told. The sandbox's load task finds this flag when it falls due and drops
    // its outcome.
    AdObjectAccess::destroyed(*this) = true;
    AdObjectAccess::loaded(*this) = false;
}

} // namespace ghost::admob
