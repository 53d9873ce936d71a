/*
 * Simulates the ad network behind the client: loads get drawn outcomes after a latency, and shown
 * ads go to the current ad surface. A load passes through rollLoad, then a scheduled task records
 * a fill in the shared ClientState and sends the notice. Banners go on to placeBanner from there,
 * while full-screen ads wait in the ready set for showFullScreen. The state's mutex guards that
 * bookkeeping and the sandbox's own mutex guards the dice; neither is held while a notice is sent,
 * because the sender waits for a listener that may call back into the client.
 */
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/ads/AdSurface.h"
#include "networks/common/DriverState.h"
#include "networks/common/SandboxActions.h"
#include "networks/common/SandboxScheduler.h"
#include "networks/topon/TopOnClient.h"

namespace ghost::topon::detail {
namespace {

const std::vector<std::pair<std::string, std::string>> LOAD_FAILURES = {
    {"4001", "No fill"}, {"2002", "Network error"}, {"2003", "Request timed out"}};
// A real client refuses a request without a unit; filling it would hide a blank unit until release.
const std::pair<std::string, std::string> INVALID_REQUEST{"2004", "Invalid request: unit id is empty"};

// Result of one load draw. Check fills first: code and message may hold a drawn failure even when
// the load fills.
struct LoadOutcome {
    double latency = 0.0;
    bool fills = true;
    std::string code;
    std::string message;
};

ATCallbackInfo sandboxInfo(const std::string& unitId) {
    return ATCallbackInfo{{{"adunit_id", unitId}, {"network_name", "sandbox"}}};
}

// The impression notices carry what the ad earned, as this network reports revenue.
ATCallbackInfo paidInfo(const std::string& unitId, const networks::AdValue& value) {
    auto info = sandboxInfo(unitId);
    // Whole micros as text: 1230000 stands for 1.23 units of the currency.
    info.fields[INFO_VALUE_MICROS] = std::to_string(value.valueMicros);
    info.fields[INFO_CURRENCY] = value.currency;
    info.fields[INFO_PRECISION] = value.precision;
    return info;
}

void onMainThread(std::function<void()> work) {
    networks::SandboxScheduler::instance().schedule(0.0, std::move(work));
}

using Banner = ATBannerListener;
using Interstitial = ATInterstitialListener;
using Rewarded = ATRewardedVideoListener;

// Reads the consent level at the moment of the call, which for banners and full-screen ads alike
// is when the ad goes on screen.
std::string consentLabel() {
    return ATSDK::getGDPRLevel() == ATGDPRLevel::Nonpersonalized ? networks::NON_PERSONALISED_LABEL : "";
}

// Main thread: puts a loaded banner on the surface at its position and reports the impression.
void placeBanner(const std::string& unitId, const networks::AdValue& value) {
    ATBannerPosition position;
    {
        std::lock_guard lock(state().mutex);
        auto it = state().banners.find(unitId);
        // Both a finished load and a show request end here, and whichever comes second finds all
        // conditions met. A load that finishes before the show finds visible false and returns; a
        // show before the load finds loaded false and returns. A unit removed meanwhile has no
        // entry, and find, unlike the index operator, does not create one.
        if (it == state().banners.end() || !it->second.loaded || !it->second.visible || !it->second.position)
            return;
        position = *it->second.position;
    }
    ads::currentSurface().showBanner(DISPLAY_NAME, unitId,
                                     position == ATBannerPosition::Top ? ads::BannerEdge::Top
                                                                       : ads::BannerEdge::Bottom);
    ads::currentSurface().labelBanner(DISPLAY_NAME, unitId, consentLabel());
    // The notice captures copies because the wait can give up before the notice has run, and
    // references into this call would then dangle.
    notifyAndWait<Banner>(
        [unitId, value](Banner& l) { l.onBannerImpression(unitId, paidInfo(unitId, value)); });
}

void loadedInterstitial(const std::string& unitId, const LoadOutcome& outcome) {
    if (outcome.fills)
        notifyAndWait<Interstitial>([unitId](Interstitial& l) { l.onInterstitialLoaded(unitId); });
    else
        notifyAndWait<Interstitial>([unitId, outcome](Interstitial& l) {
            l.onInterstitialLoadFailed(unitId, outcome.code, outcome.message);
        });
}

void loadedRewarded(const std::string& unitId, const LoadOutcome& outcome) {
    if (outcome.fills)
        notifyAndWait<Rewarded>([unitId](Rewarded& l) { l.onRewardedVideoLoaded(unitId); });
    else
        notifyAndWait<Rewarded>([unitId, outcome](Rewarded& l) {
            l.onRewardedVideoLoadFailed(unitId, outcome.code, outcome.message);
        });
}

ads::FullScreenAd interstitialAd(const std::string& unitId, const networks::AdValue& value) {
    ads::FullScreenAd ad;
    ad.kind = ads::FullScreenKind::Interstitial;
    // The opening counts as the impression, so its notice alone carries the price; the click and
    // closing notices carry just the unit and network name.
    ad.onOpened = [unitId, value] {
        notifyAndWait<Interstitial>(
            [unitId, value](Interstitial& l) { l.onInterstitialShown(unitId, paidInfo(unitId, value)); });
    };
    ad.onClicked = [unitId] {
        notifyAndWait<Interstitial>(
            [unitId](Interstitial& l) { l.onInterstitialClicked(unitId, sandboxInfo(unitId)); });
    };
    ad.onClosed = [unitId] {
        notifyAndWait<Interstitial>(
            [unitId](Interstitial& l) { l.onInterstitialClosed(unitId, sandboxInfo(unitId)); });
    };
    return ad;
}

ads::FullScreenAd rewardedAd(const std::string& unitId, const networks::AdValue& value) {
    // Shared by the reward and closing callbacks, which are separate closures: the first sets it
    // and the second reads it. An ad closed without a grant reports false.
    auto rewarded = std::make_shared<bool>(false);
    ads::FullScreenAd ad;
    ad.kind = ads::FullScreenKind::Rewarded;
    ad.onOpened = [unitId, value] {
        notifyAndWait<Rewarded>(
            [unitId, value](Rewarded& l) { l.onRewardedVideoPlayStarted(unitId, paidInfo(unitId, value)); });
    };
    ad.onRewardGranted = [unitId, rewarded] {
        *rewarded = true;
        // Both calls sit in one notice, so the end of play comes before the reward and no notice
        // from elsewhere falls between them.
        notifyAndWait<Rewarded>([unitId](Rewarded& l) {
            l.onRewardedVideoPlayEnded(unitId, sandboxInfo(unitId));
            l.onRewardedVideoReward(unitId, sandboxInfo(unitId));
        });
    };
    ad.onClicked = [unitId] {
        notifyAndWait<Rewarded>(
            [unitId](Rewarded& l) { l.onRewardedVideoClicked(unitId, sandboxInfo(unitId)); });
    };
    ad.onClosed = [unitId, rewarded] {
        // Copied here so that the client's thread works with a fixed value instead of reading the
        // shared flag.
        const bool granted = *rewarded;
        notifyAndWait<Rewarded>([unitId, granted](Rewarded& l) {
            l.onRewardedVideoClosed(unitId, granted, sandboxInfo(unitId));
        });
    };
    return ad;
}

/// Loads fill by themselves after a latency, shown ads are drawn through the current ad
/// surface, and every notice is handed over to the client's thread and waited for.
class TopOnSandbox final : public TopOnDriver {
public:
    explicit TopOnSandbox(const networks::NetworkSandboxSettings& settings) : m_dice(settings) {}

    void loadBanner(const std::string& unitId) override {
        const auto outcome = rollLoad(unitId);
        // Priced when the load is requested; the value goes unused if the load fails or the banner
        // is not yet to be shown. A later showBanner draws its own price.
        const auto value = price(unitId, networks::PricedKind::Banner);
        networks::SandboxScheduler::instance().schedule(outcome.latency, [unitId, outcome, value] {
            if (!outcome.fills) {
                notifyAndWait<Banner>([unitId, outcome](Banner& l) {
                    l.onBannerLoadFailed(unitId, outcome.code, outcome.message);
                });
                return;
            }
            {
                std::lock_guard lock(state().mutex);
                // A unit without an entry gets one with visible false and no position, so
                // placeBanner then leaves it off screen.
                state().banners[unitId].loaded = true;
            }
            // Sent before placeBanner checks the state, so a listener that hides or shows the
            // banner from this notice can still affect whether it is placed.
            notifyAndWait<Banner>([unitId](Banner& l) { l.onBannerLoaded(unitId); });
            placeBanner(unitId, value);
        });
    }

    void showBanner(const std::string& unitId) override {
        {
            std::lock_guard lock(state().mutex);
            if (!state().banners[unitId].loaded)
                Log::warning("topon: banner " + unitId + " is not loaded; it shows once it is");
        }
        // Queued even for a banner not loaded yet: placeBanner checks again when it runs, so a
        // load that finishes in between is picked up, and otherwise the load itself places the
        // banner.
        onMainThread(
            [unitId, value = price(unitId, networks::PricedKind::Banner)] { placeBanner(unitId, value); });
    }

    void hideBanner(const std::string& unitId) override {
        onMainThread([unitId] { ads::currentSurface().hideBanner(DISPLAY_NAME, unitId); });
    }

    void removeBanner(const std::string& unitId) override {
        onMainThread([unitId] { ads::currentSurface().removeBanner(DISPLAY_NAME, unitId); });
    }

    void loadFullScreen(FormatKind format, const std::string& unitId) override {
        const auto outcome = rollLoad(unitId);
        networks::SandboxScheduler::instance().schedule(outcome.latency, [format, unitId, outcome] {
            // The lock lives just as long as this block and is gone before the notice below, from
            // which a listener may show the ad at once. A failed load leaves the ready set as it
            // was.
            if (outcome.fills) {
                std::lock_guard lock(state().mutex);
                state().readyOf(format).insert(unitId);
            }
            if (format == FormatKind::Interstitial)
                loadedInterstitial(unitId, outcome);
            else
                loadedRewarded(unitId, outcome);
        });
    }

    void showFullScreen(FormatKind format, const std::string& unitId) override {
        bool ready;
        {
            std::lock_guard lock(state().mutex);
            // Erasing both tests and uses up the ad: it gives 1 for a ready unit and 0 otherwise,
            // so a second show without a new load takes the failure path.
            ready = state().readyOf(format).erase(unitId) > 0;
        }
        const bool interstitial = format == FormatKind::Interstitial;
        if (!ready) {
            if (interstitial)
                notifyAndWait<Interstitial>(
                    [unitId](Interstitial& l) { l.onInterstitialFailedToShow(unitId); });
            else
                notifyAndWait<Rewarded>([unitId](Rewarded& l) {
                    l.onRewardedVideoPlayFailed(unitId, "4005", "Ad is not ready");
                });
            return;
        }
        double duration;
        {
            std::lock_guard lock(m_mutex);
            duration = m_dice.settings().showDuration;
        }
        // Drawn after the readiness check, so a refused show asks for no price.
        const auto value =
            price(unitId, interstitial ? networks::PricedKind::Interstitial : networks::PricedKind::Rewarded);
        onMainThread([unitId, interstitial, duration, value] {
            // The builders set the kind and the callbacks; the fields that both formats share are
            // filled in below.
            ads::FullScreenAd ad = interstitial ? interstitialAd(unitId, value) : rewardedAd(unitId, value);
            ad.network = DISPLAY_NAME;
            ad.unitId = unitId;
            ad.durationSeconds = duration;
            ad.label = consentLabel();
            ads::currentSurface().showFullScreen(std::move(ad));
        });
    }

private:
    networks::AdValue price(const std::string& unitId, networks::PricedKind kind) {
        std::lock_guard lock(m_mutex);
        return m_dice.paid(NETWORK, unitId, kind);
    }

    // A client not started yet always fails, and so does a request without a unit.
    LoadOutcome rollLoad(const std::string& unitId) {
        bool initialized;
        {
            std::lock_guard lock(state().mutex);
            initialized = state().initialized;
        }
        std::lock_guard lock(m_mutex);
        LoadOutcome outcome;
        // Drawn before the start-up check, so the failure of a client not started also arrives
        // after a latency. That path returns before the other draws and leaves a forced failure
        // waiting for a later load.
        outcome.latency = m_dice.latency();
        if (!initialized) {
            outcome.fills = false;
            outcome.code = "2001";
            outcome.message = "SDK not initialized";
            return outcome;
        }
        outcome.fills = m_dice.fills();
        // Drawn for loads that fill as well, so the number of draws does not depend on the
        // outcome. Index 1, for example, picks code 2002, "Network error".
        const auto& rolled = LOAD_FAILURES[m_dice.index(LOAD_FAILURES.size())];
        // The debugger's failure replaces the outcome drawn, which is still drawn to keep the seed's order.
        const auto forced = networks::actions::takeForcedFailure(NETWORK, unitId);
        if (forced) outcome.fills = false;
        // An empty unit id outranks a forced failure, which outranks the drawn one: an empty id
        // with a forced failure still reports 2004. The forced index must lie within
        // LOAD_FAILURES, 0 to 2, as the index operator does not check it.
        const auto& failure = unitId.empty() ? INVALID_REQUEST
                              : forced       ? LOAD_FAILURES[networks::actions::failureIndex(*forced)]
                                             : rolled;
        if (unitId.empty()) outcome.fills = false;
        outcome.code = failure.first;
        outcome.message = failure.second;
        return outcome;
    }

    // Guards m_dice, which loads, shows and pricing share. Code here releases the state's mutex
    // before taking this one; keep the two from nesting so that no lock order arises between them.
    std::mutex m_mutex;
    networks::SandboxDice m_dice;
};

} // namespace

std::shared_ptr<TopOnDriver> makeSandbox(const networks::NetworkSandboxSettings& settings) {
    return std::make_shared<TopOnSandbox>(settings);
}

} // namespace ghost::topon::detail
