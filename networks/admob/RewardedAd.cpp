#include "networks/admob/RewardedAd.h"

#include "engine/Log.h"
#include "networks/admob/AdMobClient.h"
#include "networks/common/DriverState.h"

namespace ghost::admob {

using namespace detail;
namespace driver = networks::driver;

RewardedAd::RewardedAd(std::string unitId) : AdObject(std::move(unitId)) {
    driver::record(NETWORK, "createRewardedAd", {this->unitId()});
}

RewardedAd::~RewardedAd() = default;

void RewardedAd::loadAd(const AdRequest& /*request*/) {
    driver::record(NETWORK, "loadAd", {"rewarded", unitId()});
    AdObjectAccess::loaded(*this) = false;
    if (driver::scripted()) return;
    if (auto self = owning(*this, "loadAd")) sandboxLoad(self);
}

bool RewardedAd::isLoaded() const {
    driver::record(NETWORK, "isLoaded", {"rewarded", unitId()});
    return AdObjectAccess::isLoaded(*this);
}

void RewardedAd::show() {
    driver::record(NETWORK, "show", {"rewarded", unitId()});
    const bool wasLoaded = AdObjectAccess::loaded(*this).exchange(false);
    if (driver::scripted()) return;
    auto self = owning(*this, "show");
    if (!self) return;
    if (!wasLoaded) {
        sandboxDeliver(self, EventKind::FailedToShow, "Ad is not ready.");
        return;
    }
    sandboxShowFullScreen(self, true);
}

} // namespace ghost::admob
