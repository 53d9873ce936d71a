/*
 * Plays an ad network inside the process, with latency, fill, failures and earnings drawn from the
 * dice. Full-screen units circle by themselves: makeReady schedules the outcome, show passes the
 * ad to the current surface, and its closing calls makeReady again. Banners are instead loaded,
 * shown and hidden on request, with their progress kept in the shared state. Work that touches the
 * surface is scheduled as frame work, and results reach the game from the frame loop. The state
 * mutex and the dice mutex are taken one after the other, never together.
 */
#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Log.h"
#include "engine/ads/AdSurface.h"
#include "networks/common/DriverState.h"
#include "networks/common/SandboxActions.h"
#include "networks/common/SandboxScheduler.h"
#include "networks/unityads/UnityAdsClient.h"

namespace ghost::unityads::detail {
namespace {

// Indexed by failureIndex when a failure is forced, so order and length matter as well as the
// texts.
const std::vector<std::string> LOAD_FAILURES = {"No fill", "Network error", "Request timed out"};
// A real client refuses a start-up or a unit without an id; filling them would hide a blank id
// until release.
const std::string EMPTY_GAME_ID = "INVALID_ARGUMENT: game id is empty";
const std::string EMPTY_PLACEMENT_ID = "INVALID_ARGUMENT: placement id is empty";

// The surface is given only an edge, so left, centre and right fall together, and Center goes to
// the bottom.
ads::BannerEdge edgeOf(BannerPosition position) {
    switch (position) {
    case BannerPosition::TopLeft:
    case BannerPosition::TopCenter:
    case BannerPosition::TopRight:
        return ads::BannerEdge::Top;
    default:
        return ads::BannerEdge::Bottom;
    }
}

// The network does not say which units are rewarded; their names do by convention.
bool looksRewarded(const std::string& unitId) {
    // Compared in lower case: "Level_RewardedVideo" becomes "level_rewardedvideo", which contains
    // "reward". The cast to unsigned char is needed because tolower is undefined for negative
    // values other than EOF.
    std::string lower = unitId;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("reward") != std::string::npos;
}

void onFrame(double delay, std::function<void()> work) {
    networks::SandboxScheduler::instance().schedule(delay, std::move(work));
}

/// Units become ready by themselves a latency after start-up or after they are first asked
/// about, and again after each show; shown ads are drawn through the current ad surface.
/// Everything runs on the main thread.
class UnityAdsSandbox final : public UnityAdsDriver, public std::enable_shared_from_this<UnityAdsSandbox> {
public:
    explicit UnityAdsSandbox(const networks::NetworkSandboxSettings& settings) : m_dice(settings) {}

    void startUp() override {
        std::vector<std::string> units;
        bool noGameId;
        {
            auto& s = state();
            std::lock_guard lock(s.mutex);
            for (const auto& unit : m_dice.settings().units)
                s.known.insert(unit);
            // Joins the configured units with those the game asked about before start-up. They are
            // copied out because makeReady takes the state mutex itself.
            units.assign(s.known.begin(), s.known.end());
            noGameId = s.gameId.empty();
        }
        if (noGameId) {
            Log::warning("unityads: start-up without a game id; no unit becomes ready");
            queueNotice([](IUnityAdsListener& l) { l.onUnityAdsDidError(EMPTY_GAME_ID); });
            return;
        }
        for (const auto& unit : units)
            makeReady(unit);
    }

    void askedAbout(const std::string& unitId) override {
        bool start;
        {
            auto& s = state();
            std::lock_guard lock(s.mutex);
            // The insert comes first so that it happens even before start-up: a unit asked about
            // early is only remembered, and startUp picks it up. Later questions find it known and
            // start nothing, so isReady can be polled every frame.
            start = s.known.insert(unitId).second && s.initialized && !s.gameId.empty();
        }
        if (start) makeReady(unitId);
    }

    void show(const std::string& unitId, bool ready) override {
        if (!ready) {
            Log::warning("unityads: placement " + unitId + " is not ready; show fails");
            queueNotice(
                [unitId](IUnityAdsListener& l) { l.onUnityAdsDidFinish(unitId, ShowResult::Failed); });
            return;
        }
        const double duration = m_dice.settings().showDuration;
        networks::AdValue value;
        {
            // The earnings are drawn at the show call and carried along, so the paid notice
            // reports this value whenever the ad opens.
            std::lock_guard lock(m_mutex);
            value = m_dice.paid(NETWORK, unitId,
                                looksRewarded(unitId) ? networks::PricedKind::Rewarded
                                                      : networks::PricedKind::Interstitial);
        }
        // Holding self keeps the driver alive until the ad has closed, even if the client's slot
        // has let go of it.
        onFrame(0.0, [self = shared_from_this(), unitId, duration, value] {
            const bool rewarded = looksRewarded(unitId);
            // Shared by the two callbacks below: the reward callback sets it and the closing
            // callback reads it.
            auto granted = std::make_shared<bool>(false);
            ads::FullScreenAd ad;
            ad.network = DISPLAY_NAME;
            ad.unitId = unitId;
            ad.kind = rewarded ? ads::FullScreenKind::Rewarded : ads::FullScreenKind::Interstitial;
            ad.durationSeconds = duration;
            ad.label = personalisedAds() ? "" : networks::NON_PERSONALISED_LABEL;
            ad.onOpened = [unitId, value] {
                // One notice carries both calls, so each listener gets its start and then its
                // earnings before the next listener has its turn.
                queueNotice([unitId, value](IUnityAdsListener& l) {
                    l.onUnityAdsDidStart(unitId);
                    l.onUnityAdsPaid(unitId, value);
                });
            };
            if (rewarded) ad.onRewardGranted = [granted] { *granted = true; };
            ad.onClosed = [self, unitId, rewarded, granted] {
                // An interstitial always ends as Finished. A rewarded ad does so only if the
                // reward was granted; closed without it, the result is Skipped.
                const ShowResult result = !rewarded || *granted ? ShowResult::Finished : ShowResult::Skipped;
                queueNotice(
                    [unitId, result](IUnityAdsListener& l) { l.onUnityAdsDidFinish(unitId, result); });
                self->makeReady(unitId);
            };
            ads::currentSurface().showFullScreen(std::move(ad));
        });
    }

    void loadBanner(const std::string& unitId, BannerLoadOptions options) override {
        bool initialized;
        bool noGameId;
        {
            std::lock_guard lock(state().mutex);
            initialized = state().initialized;
            noGameId = state().gameId.empty();
        }
        double latency;
        bool fills;
        std::string failure;
        {
            // Drawn before the checks below, so a refused load uses up its draws too.
            std::lock_guard lock(m_mutex);
            latency = m_dice.latency();
            fills = m_dice.fills();
            failure = m_dice.pick(LOAD_FAILURES);
        }
        if (const auto forced = networks::actions::takeForcedFailure(NETWORK, unitId)) {
            fills = false;
            failure = LOAD_FAILURES[networks::actions::failureIndex(*forced)];
        }
        if (!initialized || noGameId || unitId.empty()) {
            // The first reason that applies is reported: an empty unit loaded before initialize
            // gives the message about initialization.
            const std::string message = !initialized ? "Unity Ads is not initialized"
                                        : noGameId   ? EMPTY_GAME_ID
                                                     : EMPTY_PLACEMENT_ID;
            if (options.errorCallback) toFrameLoop([cb = options.errorCallback, message] { cb(message); });
            return;
        }
        onFrame(latency, [unitId, options = std::move(options), fills, failure] {
            {
                std::lock_guard lock(state().mutex);
                // If "a" and then "b" are loaded, the frame for "a" finds "b" here and calls
                // neither callback. Hiding with destroy clears the unit, which drops a load still
                // under way in the same way.
                if (state().bannerUnit != unitId) return; // a newer load took over
                state().bannerLoaded = fills;
            }
            if (fills) {
                if (options.loadCallback) options.loadCallback();
            } else if (options.errorCallback) {
                options.errorCallback(failure);
            }
        });
    }

    void showBanner(const std::string& unitId, BannerOptions options) override {
        BannerPosition position;
        {
            std::lock_guard lock(state().mutex);
            if (!state().bannerLoaded || state().bannerUnit != unitId) {
                Log::warning("unityads: banner " + unitId + " is not loaded; show ignored");
                return;
            }
            state().bannerVisible = true;
            // Taken at the show call; a later setPosition does not move this banner.
            position = state().bannerPosition;
        }
        networks::AdValue value;
        {
            std::lock_guard lock(m_mutex);
            value = m_dice.paid(NETWORK, unitId, networks::PricedKind::Banner);
        }
        onFrame(0.0, [unitId, position, options = std::move(options), value] {
            ads::currentSurface().showBanner(DISPLAY_NAME, unitId, edgeOf(position));
            ads::currentSurface().labelBanner(DISPLAY_NAME, unitId,
                                              personalisedAds() ? "" : networks::NON_PERSONALISED_LABEL);
            // Runs without the lock, so the callback may call the banner API again.
            if (options.showCallback) options.showCallback();
            if (options.paidCallback) options.paidCallback(value);
        });
    }

    void hideBanner(bool destroy) override {
        std::string unit;
        bool wasVisible;
        BannerOptions options;
        {
            std::lock_guard lock(state().mutex);
            unit = state().bannerUnit;
            // Read before it is cleared: hiding twice in a row runs the hide callback once.
            wasVisible = state().bannerVisible;
            options = state().showOptions;
            state().bannerVisible = false;
            if (destroy) {
                state().bannerLoaded = false;
                state().bannerUnit.clear();
            }
        }
        // No banner was loaded, or it has been destroyed already.
        if (unit.empty()) return;
        onFrame(0.0, [unit, wasVisible, destroy, options] {
            if (destroy)
                ads::currentSurface().removeBanner(DISPLAY_NAME, unit);
            else
                ads::currentSurface().hideBanner(DISPLAY_NAME, unit);
            if (wasVisible && options.hideCallback) options.hideCallback();
        });
    }

private:
    // The unit becomes ready a latency from now, or reports no fill and tries again.
    void makeReady(const std::string& unitId) {
        if (unitId.empty()) {
            queueNotice([](IUnityAdsListener& l) { l.onUnityAdsDidError(EMPTY_PLACEMENT_ID); });
            return;
        }
        double latency;
        bool fills;
        std::string failure;
        {
            std::lock_guard lock(state().mutex);
            // At most one attempt per unit is under way; a second request for the same unit ends
            // here.
            if (!state().becomingReady.insert(unitId).second) return;
        }
        {
            std::lock_guard lock(m_mutex);
            latency = m_dice.latency();
            fills = m_dice.fills();
            failure = m_dice.pick(LOAD_FAILURES);
        }
        if (const auto forced = networks::actions::takeForcedFailure(NETWORK, unitId)) {
            fills = false;
            failure = LOAD_FAILURES[networks::actions::failureIndex(*forced)];
        }
        onFrame(latency, [self = shared_from_this(), unitId, fills, failure] {
            {
                std::lock_guard lock(state().mutex);
                // Must come before the retry below, which would otherwise find the unit still
                // marked and stop for good.
                state().becomingReady.erase(unitId);
                if (fills) state().ready.insert(unitId);
            }
            if (fills) {
                notifyListeners([unitId](IUnityAdsListener& l) { l.onUnityAdsReady(unitId); });
            } else {
                notifyListeners([unitId, failure](IUnityAdsListener& l) {
                    l.onUnityAdsDidError(failure + " for placement " + unitId);
                });
                // Tries again after a newly drawn latency, for as long as attempts fail. Each
                // failed attempt gives the listeners one error.
                self->makeReady(unitId);
            }
        });
    }

    // Guards the draws from m_dice, not the client's state.
    std::mutex m_mutex;
    networks::SandboxDice m_dice;
};

} // namespace

std::shared_ptr<UnityAdsDriver> makeSandbox(const networks::NetworkSandboxSettings& settings) {
    return std::make_shared<UnityAdsSandbox>(settings);
}

} // namespace ghost::unityads::detail
