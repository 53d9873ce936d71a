#include "networks/topon/ATBannerAd.h"

#include "engine/Log.h"
#include "engine/ads/AdSurface.h"
#include "networks/common/SandboxScheduler.h"
#include "networks/topon/TopOnClient.h"

namespace ghost::topon {

using namespace detail;
namespace driver = networks::driver;

namespace {

const char* positionName(ATBannerPosition position) {
    return position == ATBannerPosition::Top ? "top" : "bottom";
}

ads::BannerEdge edgeOf(ATBannerPosition position) {
    return position == ATBannerPosition::Top ? ads::BannerEdge::Top : ads::BannerEdge::Bottom;
}

void onMainThread(std::function<void()> work) {
    networks::SandboxScheduler::instance().schedule(0.0, std::move(work));
}

// Main thread: puts a loaded banner on the surface at its position and reports the impression.
void placeBanner(const std::string& unitId) {
    ATBannerPosition position;
    {
        std::lock_guard lock(state().mutex);
        auto it = state().banners.find(unitId);
        if (it == state().banners.end() || !it->second.loaded || !it->second.visible || !it->second.position)
            return;
        position = *it->second.position;
    }
    ads::currentSurface().showBanner(DISPLAY_NAME, unitId, edgeOf(position));
    sandboxNotifyBanner([unitId](ATBannerListener& l) { l.onBannerImpression(unitId, sandboxInfo(unitId)); });
}

} // namespace

void ATBannerAd::setListener(ATBannerListener* listener) {
    driver::ensureResetHook();
    driver::record(NETWORK, "setBannerListener", {listener ? "listener" : "none"});
    bannerListener().set(listener);
}

void ATBannerAd::removeListener(ATBannerListener* listener) {
    bannerListener().remove(listener);
}

void ATBannerAd::loadBannerAd(const std::string& unitId, const ATBannerExtras& extras) {
    driver::ensureResetHook();
    const auto& size = extras.bannerSize;
    driver::record(NETWORK, "loadBannerAd",
                   {unitId, std::to_string(size.width) + "x" + std::to_string(size.height) +
                                (size.usesPixel ? " px" : " dp")});
    {
        std::lock_guard lock(state().mutex);
        state().banners[unitId].loaded = false;
    }
    if (driver::scripted()) return;
    auto outcome = rollLoad();
    networks::SandboxScheduler::instance().schedule(outcome.latency, [unitId, outcome] {
        if (!outcome.fills) {
            sandboxNotifyBanner([unitId, outcome](ATBannerListener& l) {
                l.onBannerLoadFailed(unitId, outcome.code, outcome.message);
            });
            return;
        }
        {
            std::lock_guard lock(state().mutex);
            state().banners[unitId].loaded = true;
        }
        sandboxNotifyBanner([unitId](ATBannerListener& l) { l.onBannerLoaded(unitId); });
        placeBanner(unitId);
    });
}

void ATBannerAd::showBannerAd(const std::string& unitId, ATBannerPosition position) {
    driver::record(NETWORK, "showBannerAd", {unitId, positionName(position)});
    {
        std::lock_guard lock(state().mutex);
        auto& banner = state().banners[unitId];
        banner.visible = true;
        banner.position = position;
        if (!banner.loaded && !driver::scripted())
            Log::warning("topon: banner " + unitId + " is not loaded; it shows once it is");
    }
    if (driver::scripted()) return;
    onMainThread([unitId] { placeBanner(unitId); });
}

void ATBannerAd::showBannerAd(const std::string& unitId) {
    driver::record(NETWORK, "showBannerAd", {unitId});
    {
        std::lock_guard lock(state().mutex);
        auto& banner = state().banners[unitId];
        if (!banner.position) {
            banner.position = ATBannerPosition::Bottom;
            Log::warning("topon: banner " + unitId + " was never placed; it shows at the bottom");
        }
        banner.visible = true;
    }
    if (driver::scripted()) return;
    onMainThread([unitId] { placeBanner(unitId); });
}

void ATBannerAd::hideBannerAd(const std::string& unitId) {
    driver::record(NETWORK, "hideBannerAd", {unitId});
    {
        std::lock_guard lock(state().mutex);
        auto it = state().banners.find(unitId);
        if (it != state().banners.end()) it->second.visible = false;
    }
    if (driver::scripted()) return;
    onMainThread([unitId] { ads::currentSurface().hideBanner(DISPLAY_NAME, unitId); });
}

void ATBannerAd::removeBannerAd(const std::string& unitId) {
    driver::record(NETWORK, "removeBannerAd", {unitId});
    {
        std::lock_guard lock(state().mutex);
        state().banners.erase(unitId);
    }
    if (driver::scripted()) return;
    onMainThread([unitId] { ads::currentSurface().removeBanner(DISPLAY_NAME, unitId); });
}

} // namespace ghost::topon
