/*
 * Turns static banner calls into three steps: record the call for the script, update the unit's
 * entry in the shared state under its mutex, then pass the request to the driver in force. The
 * mutex is released before the driver is called, so the driver can take it itself. An entry holds
 * whether the banner is loaded, whether it is visible and where it was placed.
 */
#include "networks/topon/ATBannerAd.h"

#include "engine/Log.h"
#include "networks/common/DriverState.h"
#include "networks/topon/TopOnClient.h"

namespace ghost::topon {

using namespace detail;
namespace calls = networks::driver;

void ATBannerAd::setListener(ATBannerListener* listener) {
    calls::record(NETWORK, "setBannerListener", {listener ? "listener" : "none"});
    listenerSlot<ATBannerListener>().set(listener);
}

void ATBannerAd::removeListener(ATBannerListener* listener) {
    listenerSlot<ATBannerListener>().remove(listener);
}

void ATBannerAd::loadBannerAd(const std::string& unitId, const ATBannerExtras& extras) {
    const auto& size = extras.bannerSize;
    calls::record(NETWORK, "loadBannerAd",
                  {unitId, std::to_string(size.width) + "x" + std::to_string(size.height) +
                               (size.usesPixel ? " px" : " dp")});
    {
        std::lock_guard lock(state().mutex);
        // Creates the entry for a new unit. A known unit keeps its visibility and position, so
        // reloading does not move it. Clearing the flag before asking the driver keeps it from
        // overwriting a result that arrives at once.
        state().banners[unitId].loaded = false;
    }
    driver()->loadBanner(unitId);
}

void ATBannerAd::showBannerAd(const std::string& unitId, ATBannerPosition position) {
    calls::record(NETWORK, "showBannerAd", {unitId, position == ATBannerPosition::Top ? "top" : "bottom"});
    {
        std::lock_guard lock(state().mutex);
        auto& banner = state().banners[unitId];
        banner.visible = true;
        // Remembered for the overload without a position, which shows the banner here again after
        // a hide.
        banner.position = position;
    }
    driver()->showBanner(unitId);
}

void ATBannerAd::showBannerAd(const std::string& unitId) {
    calls::record(NETWORK, "showBannerAd", {unitId});
    {
        std::lock_guard lock(state().mutex);
        auto& banner = state().banners[unitId];
        // Storing the fallback means the warning comes once per entry, until removeBannerAd erases
        // it.
        if (!banner.position) {
            banner.position = ATBannerPosition::Bottom;
            Log::warning("topon: banner " + unitId + " was never placed; it shows at the bottom");
        }
        banner.visible = true;
    }
    driver()->showBanner(unitId);
}

void ATBannerAd::hideBannerAd(const std::string& unitId) {
    calls::record(NETWORK, "hideBannerAd", {unitId});
    {
        std::lock_guard lock(state().mutex);
        // Looked up with find, since operator[] would create an entry for a unit that was never
        // loaded or shown. The driver is told in either case.
        auto it = state().banners.find(unitId);
        if (it != state().banners.end()) it->second.visible = false;
    }
    driver()->hideBanner(unitId);
}

void ATBannerAd::removeBannerAd(const std::string& unitId) {
    calls::record(NETWORK, "removeBannerAd", {unitId});
    {
        std::lock_guard lock(state().mutex);
        // The position goes with the entry, so a later show without one falls back to the bottom.
        state().banners.erase(unitId);
    }
    driver()->removeBanner(unitId);
}

} // namespace ghost::topon
