/*
 * Records the calls on a rewarded ad and routes them to the driver. A show with nothing loaded
 * also goes there, so that the caller gets a failure event instead of silence.
 */
#include "networks/admob/RewardedAd.h"

#include "networks/admob/AdMobClient.h"
#include "networks/common/DriverState.h"

namespace ghost::admob {

using namespace detail;
namespace calls = networks::driver;

RewardedAd::RewardedAd(std::string unitId) : AdObject(std::move(unitId)) {
    calls::record(NETWORK, "createRewardedAd", {this->unitId()});
}

RewardedAd::~RewardedAd() = default;

void RewardedAd::loadAd(const AdRequest& /*request*/) {
    calls::record(NETWORK, "loadAd", {"rewarded", unitId()});
    AdObjectAccess::loaded(*this) = false;
    driver()->load(*this);
}

bool RewardedAd::isLoaded() const {
    calls::record(NETWORK, "isLoaded", {"rewarded", unitId()});
    return AdObjectAccess::isLoaded(*this);
}

void RewardedAd::show() {
    calls::record(NETWORK, "show", {"rewarded", unitId()});
    // Testing and clearing in one step means that two calls cannot both play the same loaded ad;
    // the second is refused.
    if (AdObjectAccess::loaded(*this).exchange(false))
        driver()->showFullScreen(*this, true);
    else
        driver()->refuseShow(*this);
}

} // namespace ghost::admob
