/*
 * Plays out interstitials by unit id: a load that fills marks its unit ready, and a show uses that
 * mark up and puts an ad on the current surface. The set of ready units, read and changed under
 * the state's mutex, is what links the two calls. Callers learn results from listener notices,
 * which a load sends from scheduled work after the outcome's latency. Load and show return early
 * when the driver is scripted.
 */
#include "networks/topon/ATInterstitialAd.h"

#include "engine/ads/AdSurface.h"
#include "networks/common/SandboxScheduler.h"
#include "networks/topon/TopOnClient.h"

namespace ghost::topon {

using namespace detail;
namespace driver = networks::driver;

void ATInterstitialAd::setListener(ATInterstitialListener* listener) {
    driver::ensureResetHook();
    driver::record(NETWORK, "setInterstitialListener", {listener ? "listener" : "none"});
    interstitialListener().set(listener);
}

void ATInterstitialAd::removeListener(ATInterstitialListener* listener) {
    interstitialListener().remove(listener);
}

void ATInterstitialAd::loadAd(const std::string& unitId, const ATExtras& extras) {
    driver::ensureResetHook();
    driver::record(NETWORK, "loadInterstitialAd", {unitId, std::to_string(extras.size()) + " extras"});
    {
        std::lock_guard lock(state().mutex);
        // Drops the mark of an earlier load, so a ready unit that is loaded again is not ready
        // until, and unless, a new load fills.
        state().interstitialsReady.erase(unitId);
    }
    if (driver::scripted()) return;
    auto outcome = rollLoad();
    networks::SandboxScheduler::instance().schedule(outcome.latency, [unitId, outcome] {
        if (!outcome.fills) {
            sandboxNotifyInterstitial([unitId, outcome](ATInterstitialListener& l) {
                l.onInterstitialLoadFailed(unitId, outcome.code, outcome.message);
            });
            return;
        }
        {
            std::lock_guard lock(state().mutex);
            // Comes before the notice, with the lock released in between, so a listener that calls
            // hasAdReady or showAd from onInterstitialLoaded finds the unit ready and the mutex
            // free.
            state().interstitialsReady.insert(unitId);
        }
        sandboxNotifyInterstitial([unitId](ATInterstitialListener& l) { l.onInterstitialLoaded(unitId); });
    });
}

bool ATInterstitialAd::hasAdReady(const std::string& unitId) {
    driver::record(NETWORK, "hasInterstitialAdReady", {unitId});
    std::lock_guard lock(state().mutex);
    return state().interstitialsReady.count(unitId) > 0;
}

void ATInterstitialAd::showAd(const std::string& unitId) {
    driver::record(NETWORK, "showInterstitialAd", {unitId});
    if (driver::scripted()) return;
    bool ready;
    {
        std::lock_guard lock(state().mutex);
        // Test and use are one step under the lock: erase returns 1 for a ready unit and 0
        // otherwise, so of two shows after one load the second reports a failed show.
        ready = state().interstitialsReady.erase(unitId) > 0;
    }
    if (!ready) {
        sandboxNotifyInterstitial(
            [unitId](ATInterstitialListener& l) { l.onInterstitialFailedToShow(unitId); });
        return;
    }
    const double duration = showDuration();
    networks::SandboxScheduler::instance().schedule(0.0, [unitId, duration] {
        ads::FullScreenAd ad;
        ad.network = DISPLAY_NAME;
        ad.unitId = unitId;
        ad.kind = ads::FullScreenKind::Interstitial;
        ad.durationSeconds = duration;
        ad.onOpened = [unitId] {
            sandboxNotifyInterstitial(
                [unitId](ATInterstitialListener& l) { l.onInterstitialShown(unitId, sandboxInfo(unitId)); });
        };
        ad.onClicked = [unitId] {
            sandboxNotifyInterstitial([unitId](ATInterstitialListener& l) {
                l.onInterstitialClicked(unitId, sandboxInfo(unitId));
            });
        };
        ad.onClosed = [unitId] {
            sandboxNotifyInterstitial(
                [unitId](ATInterstitialListener& l) { l.onInterstitialClosed(unitId, sandboxInfo(unitId)); });
        };
        ads::currentSurface().showFullScreen(std::move(ad));
    });
}

} // namespace ghost::topon
