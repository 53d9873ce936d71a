/*
 * Plays the ad network's part inside the process, so that loads and shows run their course with no
 * server. A load draws its latency, outcome and price at once, waits in the scheduler and then
 * raises a loaded or failed event. A show passes through the same scheduler to the current ad
 * surface, whose callbacks for opening, reward, click and closing are turned into client events.
 * The draws share one dice object behind a mutex, which is released before anything is scheduled
 * or delivered. Tasks hold a shared owner or a copied unit id, because they run after the call
 * that made them has returned.
 */
#include <mutex>
#include <vector>

#include "engine/ads/AdSurface.h"
#include "networks/admob/AdMobClient.h"
#include "networks/admob/BannerView.h"
#include "networks/admob/MobileAds.h"
#include "networks/admob/RewardedAd.h"
#include "networks/common/DriverState.h"
#include "networks/common/SandboxActions.h"
#include "networks/common/SandboxScheduler.h"

namespace ghost::admob::detail {
namespace {

// The order counts: failureIndex() of a forced failure is used as the subscript here, so this list
// and that mapping have to change together.
const std::vector<std::string> LOAD_FAILURES = {"No fill.", "Network error.", "Request timed out."};
// A real client refuses a request without a unit; filling it would hide a blank "adid" until release.
const std::string INVALID_REQUEST = "Invalid request: the ad unit id is empty.";
const Reward SANDBOX_REWARD{"coins", 10.0};

ads::BannerEdge edgeOf(const BannerView& view) {
    return view.position() == AdPosition::Top ? ads::BannerEdge::Top : ads::BannerEdge::Bottom;
}

// Requests ask for non-personalised ads for a child or when the player said no to them.
std::string consentLabel() {
    // Read at the moment a banner or full-screen ad is drawn, so the label shows the configuration
    // of that moment and not the one in force at the load.
    const RequestConfiguration configuration = MobileAds::getRequestConfiguration();
    const bool plain = configuration.nonPersonalizedAds ||
                       configuration.tagForChildDirectedTreatment == TagForChildDirectedTreatment::True;
    return plain ? networks::NON_PERSONALISED_LABEL : "";
}

void labelBanner(const std::string& unitId) {
    ads::currentSurface().labelBanner(DISPLAY_NAME, unitId, consentLabel());
}

// Hands work over with no delay, so that surface calls take the same route as load outcomes.
void onMainThread(std::function<void()> work) {
    networks::SandboxScheduler::instance().schedule(0.0, std::move(work));
}

/// Ads fill by themselves after a latency and are drawn through the current ad surface. Every
/// event is handed over to the client's thread and waited for (see deliverAndWait).
class AdMobSandbox final : public AdMobDriver {
public:
    explicit AdMobSandbox(const networks::NetworkSandboxSettings& settings) : m_dice(settings) {}

    // Takes its latency from the same random stream as the loads. With a fixed seed and a real
    // latency range, initialising before or after a load therefore changes the values that load
    // draws.
    void startUp() override {
        networks::SandboxScheduler::instance().schedule(latency(),
                                                        [] { completeStartUp("AdMob: Ready", true); });
    }

    void load(AdObject& ad) override {
        // The scheduled task outlives this call and needs shared ownership of the ad. Without an
        // owner the load ends here and raises nothing.
        auto obj = owning(ad, "loadAd");
        if (!obj) return;
        double delay;
        bool fills;
        std::string failure;
        {
            // One lock covers all three draws, so loads from two threads cannot mix their values.
            // A failure text is picked even when the ad fills; the number of draws then does not
            // depend on the outcome.
            std::lock_guard lock(m_mutex);
            delay = m_dice.latency();
            fills = m_dice.fills();
            failure = m_dice.pick(LOAD_FAILURES);
        }
        // The debugger's failure replaces the outcome drawn, which is still drawn to keep the seed's order.
        if (const auto forced = networks::actions::takeForcedFailure(NETWORK, obj->unitId())) {
            fills = false;
            failure = LOAD_FAILURES[networks::actions::failureIndex(*forced)];
        }
        // Checked last, so an empty unit id overrides both the drawn outcome and a forced failure.
        if (obj->unitId().empty()) {
            fills = false;
            failure = INVALID_REQUEST;
        }
        // The client keeps the object until its load has an outcome, as the real one does, so a
        // replaced object still reports to the handlers added to it.
        const auto view = std::dynamic_pointer_cast<BannerView>(obj);
        // Drawn for failing loads too, which keeps the price stream in step. Only a banner already
        // asked to show uses this value; full-screen ads get theirs in showFullScreen().
        const auto value = price(obj->unitId(), view ? networks::PricedKind::Banner : kindOf(*obj));
        networks::SandboxScheduler::instance().schedule(delay, [obj, view, fills, failure, value] {
            // Destroying the ad during the latency drops the outcome without an event.
            if (AdObjectAccess::destroyed(*obj)) return;
            if (!fills) {
                deliverAndWait(obj, EventKind::FailedToLoad, failure);
                return;
            }
            // Visibility is read when the load fills, not when it was requested: a show() during
            // the wait puts the banner up here, and a hide() keeps it off.
            const bool onScreen = view && AdObjectAccess::visible(*view);
            if (onScreen) ads::currentSurface().showBanner(DISPLAY_NAME, view->unitId(), edgeOf(*view));
            if (onScreen) labelBanner(view->unitId());
            deliverAndWait(obj, EventKind::Loaded);
            if (onScreen) deliverPaid(obj, value, true);
        });
    }

    void showBanner(BannerView& view) override {
        auto self = owning(view, "show");
        if (!self) return;
        // The price is drawn on every accepted call, even if the task below finds nothing to show.
        const auto value = price(view.unitId(), networks::PricedKind::Banner);
        // The flags are read again inside the task, because hide() or destroy() may have come
        // since the call. The downcast holds because self owns the very view passed in.
        onMainThread([view = std::static_pointer_cast<BannerView>(self), value] {
            if (AdObjectAccess::destroyed(*view) || !AdObjectAccess::visible(*view)) return;
            // A view shown before it loaded goes on screen when the load fills.
            if (!AdObjectAccess::loaded(*view)) return;
            ads::currentSurface().showBanner(DISPLAY_NAME, view->unitId(), edgeOf(*view));
            labelBanner(view->unitId());
            deliverPaid(view, value, true);
        });
    }

    void hideBanner(BannerView& view) override {
        if (!owning(view, "hide")) return;
        // Network name and unit id are all the surface needs, so the task does not keep the view
        // alive.
        onMainThread([unit = view.unitId()] { ads::currentSurface().hideBanner(DISPLAY_NAME, unit); });
    }

    void removeBanner(BannerView& view) override {
        if (!owning(view, "destroy")) return;
        onMainThread([unit = view.unitId()] { ads::currentSurface().removeBanner(DISPLAY_NAME, unit); });
    }

    void showFullScreen(AdObject& obj, bool rewarded) override {
        auto ad = owning(obj, "show");
        if (!ad) return;
        double duration;
        {
            std::lock_guard lock(m_mutex);
            duration = m_dice.settings().showDuration;
        }
        const auto value = price(ad->unitId(), rewarded ? networks::PricedKind::Rewarded
                                                        : networks::PricedKind::Interstitial);
        // There is no destroyed check here, unlike in the load and banner tasks: once a show is
        // accepted it goes ahead. Each callback holds its own reference to the ad, so dropping the
        // object while it is on screen does not cut off its later events.
        onMainThread([ad, rewarded, duration, value] {
            ads::FullScreenAd request;
            request.network = DISPLAY_NAME;
            request.unitId = ad->unitId();
            request.kind = rewarded ? ads::FullScreenKind::Rewarded : ads::FullScreenKind::Interstitial;
            request.durationSeconds = duration;
            request.label = consentLabel();
            // Opening goes out before the paid event, which carries the price drawn when show()
            // was called.
            request.onOpened = [ad, value] {
                deliverAndWait(ad, EventKind::Opening);
                deliverPaid(ad, value, true);
            };
            if (rewarded)
                request.onRewardGranted = [ad] { deliverAndWait(ad, EventKind::Reward, {}, SANDBOX_REWARD); };
            request.onClosed = [ad] { deliverAndWait(ad, EventKind::Closed); };
            // Set for interstitials only, since a rewarded ad has no event for leaving the
            // application.
            if (!rewarded) request.onClicked = [ad] { deliverAndWait(ad, EventKind::LeavingApplication); };
            ads::currentSurface().showFullScreen(std::move(request));
        });
    }

    // Raised straight from show(), without latency or a trip through the scheduler.
    void refuseShow(RewardedAd& ad) override {
        if (auto self = owning(ad, "show")) deliverAndWait(self, EventKind::FailedToShow, "Ad is not ready.");
    }

private:
    // Whatever is not rewarded counts as an interstitial, so banners must be sorted out
    // beforehand, as load() does.
    static networks::PricedKind kindOf(const AdObject& ad) {
        return dynamic_cast<const RewardedAd*>(&ad) ? networks::PricedKind::Rewarded
                                                    : networks::PricedKind::Interstitial;
    }
    // Takes m_mutex itself; calling it with the lock held would deadlock, and the same goes for
    // latency().
    networks::AdValue price(const std::string& unitId, networks::PricedKind kind) {
        std::lock_guard lock(m_mutex);
        return m_dice.paid(NETWORK, unitId, kind);
    }
    double latency() {
        std::lock_guard lock(m_mutex);
        return m_dice.latency();
    }

    // Guards m_dice, whose random engines change with each draw, as ads may be loaded from several
    // threads.
    std::mutex m_mutex;
    networks::SandboxDice m_dice;
};

} // namespace

std::shared_ptr<AdMobDriver> makeSandbox(const networks::NetworkSandboxSettings& settings) {
    return std::make_shared<AdMobSandbox>(settings);
}

} // namespace ghost::admob::detail
