/*
 * Plays out rewarded videos by unit id, from load to closing notice. A filled load adds the unit
 * to the ready set under the state's mutex; a show takes it out again and hands the surface an ad
 * whose callbacks turn surface events into listener notices. The reward and closing callbacks
 * share one flag, which lets the closing notice say whether the reward was granted. With a
 * scripted driver, a load stops once the old mark is cleared and a show stops before it looks at
 * the ready set.
 */
#include "networks/topon/ATRewardedVideo.h"

#include <memory>

#include "engine/ads/AdSurface.h"
#include "networks/common/SandboxScheduler.h"
#include "networks/topon/TopOnClient.h"

namespace ghost::topon {

using namespace detail;
namespace driver = networks::driver;

void ATRewardedVideo::setListener(ATRewardedVideoListener* listener) {
    driver::ensureResetHook();
    driver::record(NETWORK, "setRewardedVideoListener", {listener ? "listener" : "none"});
    rewardedListener().set(listener);
}

void ATRewardedVideo::removeListener(ATRewardedVideoListener* listener) {
    rewardedListener().remove(listener);
}

void ATRewardedVideo::loadAd(const std::string& unitId, const ATExtras& extras) {
    driver::ensureResetHook();
    driver::record(NETWORK, "loadRewardedVideoAd", {unitId, std::to_string(extras.size()) + " extras"});
    {
        std::lock_guard lock(state().mutex);
        state().rewardedReady.erase(unitId);
    }
    if (driver::scripted()) return;
    auto outcome = rollLoad();
    networks::SandboxScheduler::instance().schedule(outcome.latency, [unitId, outcome] {
        if (!outcome.fills) {
            sandboxNotifyRewarded([unitId, outcome](ATRewardedVideoListener& l) {
                l.onRewardedVideoLoadFailed(unitId, outcome.code, outcome.message);
            });
            return;
        }
        {
            std::lock_guard lock(state().mutex);
            // A failed load has returned above and adds no mark. The mark precedes the loaded
            // notice so that a listener may show the ad straight from it.
            state().rewardedReady.insert(unitId);
        }
        sandboxNotifyRewarded([unitId](ATRewardedVideoListener& l) { l.onRewardedVideoLoaded(unitId); });
    });
}

bool ATRewardedVideo::hasAdReady(const std::string& unitId) {
    driver::record(NETWORK, "hasRewardedVideoAdReady", {unitId});
    std::lock_guard lock(state().mutex);
    return state().rewardedReady.count(unitId) > 0;
}

void ATRewardedVideo::showAd(const std::string& unitId) {
    driver::record(NETWORK, "showRewardedVideoAd", {unitId});
    if (driver::scripted()) return;
    bool ready;
    {
        std::lock_guard lock(state().mutex);
        ready = state().rewardedReady.erase(unitId) > 0;
    }
    if (!ready) {
        sandboxNotifyRewarded([unitId](ATRewardedVideoListener& l) {
            l.onRewardedVideoPlayFailed(unitId, "4005", "Ad is not ready");
        });
        return;
    }
    const double duration = showDuration();
    networks::SandboxScheduler::instance().schedule(0.0, [unitId, duration] {
        // Held by shared_ptr because the reward and closing callbacks are separate closures: a
        // bool captured by value would give each its own copy, and the closing one would still
        // read false after a grant.
        auto rewarded = std::make_shared<bool>(false);
        ads::FullScreenAd ad;
        ad.network = DISPLAY_NAME;
        ad.unitId = unitId;
        ad.kind = ads::FullScreenKind::Rewarded;
        ad.durationSeconds = duration;
        ad.onOpened = [unitId] {
            sandboxNotifyRewarded([unitId](ATRewardedVideoListener& l) {
                l.onRewardedVideoPlayStarted(unitId, sandboxInfo(unitId));
            });
        };
        ad.onRewardGranted = [unitId, rewarded] {
            *rewarded = true;
            sandboxNotifyRewarded([unitId](ATRewardedVideoListener& l) {
                l.onRewardedVideoPlayEnded(unitId, sandboxInfo(unitId));
                l.onRewardedVideoReward(unitId, sandboxInfo(unitId));
            });
        };
        ad.onClicked = [unitId] {
            sandboxNotifyRewarded([unitId](ATRewardedVideoListener& l) {
                l.onRewardedVideoClicked(unitId, sandboxInfo(unitId));
            });
        };
        ad.onClosed = [unitId, rewarded] {
            // Read when the ad closes: false if no reward was granted before, true once
            // onRewardGranted has run. The notice carries the value, not the pointer.
            const bool granted = *rewarded;
            sandboxNotifyRewarded([unitId, granted](ATRewardedVideoListener& l) {
                l.onRewardedVideoClosed(unitId, granted, sandboxInfo(unitId));
            });
        };
        ads::currentSurface().showFullScreen(std::move(ad));
    });
}

} // namespace ghost::topon
