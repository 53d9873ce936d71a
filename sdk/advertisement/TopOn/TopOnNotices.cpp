/*
 * Carries notices from the TopOn client to the controllers of the unit concerned, and reads the
 * paid value out of a notice. Each ad format has one router, which is the client's listener for
 * that format and keeps a list of unit ids and controllers. A notice enters a router's override on
 * the client's thread, is copied and posted to the engine by forward, and is then delivered on the
 * main thread to the matching controllers. listen and stop change the same list without a lock, so
 * they must be called on the main thread too.
 */
#include "sdk/advertisement/TopOn/TopOnNotices.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "networks/topon/ATBannerAd.h"
#include "networks/topon/ATInterstitialAd.h"
#include "networks/topon/ATRewardedVideo.h"

namespace Tarn::advertisement::TopOn {

using namespace ghost::topon;

namespace {

/// The registry of one format. Notices arrive on the client's thread; the registry is only
/// touched on the main thread, where the notices are handed on.
template <class Listener> class UnitRouter : public Listener {
public:
    // Duplicates are not filtered. Several controllers may share a unit and all get its notices,
    // while one controller added twice for a unit would get each notice twice.
    void add(const std::string& unitId, Listener* controller) {
        m_controllers.emplace_back(unitId, controller);
    }
    // Drops every entry of the controller, whatever its unit. An unknown pointer removes nothing,
    // so repeated calls are allowed.
    void remove(Listener* controller) {
        std::erase_if(m_controllers, [controller](const auto& entry) { return entry.second == controller; });
    }

protected:
    /// Any thread: calls method with the notice's arguments on every controller of unitId.
    template <class... Params, class... Args>
    void forward(void (Listener::*method)(const std::string&, Params...), const std::string& unitId,
                 Args&&... args) {
        // Without an engine there is no main thread to post to, so the notice is dropped and not
        // queued for later.
        auto* engine = ghost::Engine::currentOrNull();
        if (engine == nullptr) return;
        // The references passed in may end with the client's call, so the unit id and the
        // arguments are copied into the task; decay_t turns a const std::string& into an owned
        // std::string. The captured this stays valid because the routers are never deleted.
        engine->post([this, method, unitId, notice = std::make_tuple(std::decay_t<Args>(args)...)] {
            deliver(unitId, [&](Listener& controller) {
                // Unpacks the stored copies behind the unit id. For onBannerLoadFailed the tuple
                // holds code and message, giving the call onBannerLoadFailed(unitId, code,
                // message).
                std::apply([&](const auto&... a) { (controller.*method)(unitId, a...); }, notice);
            });
        });
    }

private:
    // Targets are gathered first because a notice may add or remove entries, which would
    // invalidate a loop over m_controllers. With entries (A, c1), (B, c2), (A, c3), a notice for A
    // goes to c1 and then c3; if c1's handler unregisters c3, c3 is skipped. A unit with no entry
    // gets nothing.
    void deliver(const std::string& unitId, const std::function<void(Listener&)>& notice) {
        std::vector<Listener*> targets;
        for (const auto& [unit, controller] : m_controllers)
            if (unit == unitId) targets.push_back(controller);
        // A notice may end in a new configuration that retires controllers still in targets.
        for (Listener* controller : targets)
            if (isRegistered(controller)) notice(*controller);
    }
    // Compares the address without dereferencing it, so it can be asked about a controller that is
    // already destroyed.
    bool isRegistered(Listener* controller) const {
        return std::any_of(m_controllers.begin(), m_controllers.end(),
                           [controller](const auto& entry) { return entry.second == controller; });
    }

    // Non-owning pointers in order of registration, which is also the order of delivery.
    // Controllers must remove themselves before they die.
    std::vector<std::pair<std::string, Listener*>> m_controllers;
};

// Gives the client one banner listener in place of many. Each override just names its own method
// for forward, so a notice added to the listener interface needs an override here to reach the
// controllers.
class BannerRouter final : public UnitRouter<ATBannerListener> {
public:
    using L = ATBannerListener;
    void onBannerLoaded(const std::string& unitId) override { forward(&L::onBannerLoaded, unitId); }
    void onBannerLoadFailed(const std::string& unitId, const std::string& code,
                            const std::string& message) override {
        forward(&L::onBannerLoadFailed, unitId, code, message);
    }
    void onBannerImpression(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onBannerImpression, unitId, info);
    }
    void onBannerClicked(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onBannerClicked, unitId, info);
    }
    void onBannerAutoRefreshed(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onBannerAutoRefreshed, unitId, info);
    }
    void onBannerAutoRefreshFailed(const std::string& unitId, const std::string& code,
                                   const std::string& message) override {
        forward(&L::onBannerAutoRefreshFailed, unitId, code, message);
    }
    void onBannerClosed(const std::string& unitId) override { forward(&L::onBannerClosed, unitId); }
    void onBannerCloseButtonTapped(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onBannerCloseButtonTapped, unitId, info);
    }
};

// The interstitial counterpart, with its own list: the same unit id in another format's router is
// a separate entry.
class InterstitialRouter final : public UnitRouter<ATInterstitialListener> {
public:
    using L = ATInterstitialListener;
    void onInterstitialLoaded(const std::string& unitId) override {
        forward(&L::onInterstitialLoaded, unitId);
    }
    void onInterstitialLoadFailed(const std::string& unitId, const std::string& code,
                                  const std::string& message) override {
        forward(&L::onInterstitialLoadFailed, unitId, code, message);
    }
    void onInterstitialShown(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onInterstitialShown, unitId, info);
    }
    void onInterstitialFailedToShow(const std::string& unitId) override {
        forward(&L::onInterstitialFailedToShow, unitId);
    }
    void onInterstitialClosed(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onInterstitialClosed, unitId, info);
    }
    void onInterstitialClicked(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onInterstitialClicked, unitId, info);
    }
    void onInterstitialVideoStarted(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onInterstitialVideoStarted, unitId, info);
    }
    void onInterstitialVideoEnded(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onInterstitialVideoEnded, unitId, info);
    }
    void onInterstitialVideoFailed(const std::string& unitId, const std::string& code,
                                   const std::string& message) override {
        forward(&L::onInterstitialVideoFailed, unitId, code, message);
    }
};

class RewardedVideoRouter final : public UnitRouter<ATRewardedVideoListener> {
public:
    using L = ATRewardedVideoListener;
    void onRewardedVideoLoaded(const std::string& unitId) override {
        forward(&L::onRewardedVideoLoaded, unitId);
    }
    void onRewardedVideoLoadFailed(const std::string& unitId, const std::string& code,
                                   const std::string& message) override {
        forward(&L::onRewardedVideoLoadFailed, unitId, code, message);
    }
    void onRewardedVideoPlayStarted(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onRewardedVideoPlayStarted, unitId, info);
    }
    void onRewardedVideoPlayEnded(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onRewardedVideoPlayEnded, unitId, info);
    }
    void onRewardedVideoPlayFailed(const std::string& unitId, const std::string& code,
                                   const std::string& message) override {
        forward(&L::onRewardedVideoPlayFailed, unitId, code, message);
    }
    void onRewardedVideoClosed(const std::string& unitId, bool rewarded,
                               const ATCallbackInfo& info) override {
        // The bool travels in the tuple as a copy along with info, since forward accepts any
        // number of arguments after the unit id.
        forward(&L::onRewardedVideoClosed, unitId, rewarded, info);
    }
    void onRewardedVideoClicked(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onRewardedVideoClicked, unitId, info);
    }
    void onRewardedVideoReward(const std::string& unitId, const ATCallbackInfo& info) override {
        forward(&L::onRewardedVideoReward, unitId, info);
    }
};

// Never destroyed: the client may still hold them while the process ends.
BannerRouter& bannerRouter() {
    // Created on first use, and just once even if threads race, as the language guarantees for a
    // local static. The static is a plain pointer, so no destructor runs at exit.
    static auto* router = new BannerRouter;
    return *router;
}
InterstitialRouter& interstitialRouter() {
    static auto* router = new InterstitialRouter;
    return *router;
}
RewardedVideoRouter& rewardedVideoRouter() {
    static auto* router = new RewardedVideoRouter;
    return *router;
}

} // namespace

// The router is registered again on every listen: a reset of the client forgets its listeners.

void TopOnNotices::listen(const std::string& unitId, ATBannerListener* controller) {
    // Setting the same router again leaves its list as it was, so controllers registered earlier
    // keep their entries.
    ATBannerAd::setListener(&bannerRouter());
    bannerRouter().add(unitId, controller);
}

void TopOnNotices::listen(const std::string& unitId, ATInterstitialListener* controller) {
    ATInterstitialAd::setListener(&interstitialRouter());
    interstitialRouter().add(unitId, controller);
}

void TopOnNotices::listen(const std::string& unitId, ATRewardedVideoListener* controller) {
    ATRewardedVideo::setListener(&rewardedVideoRouter());
    rewardedVideoRouter().add(unitId, controller);
}

// Takes out the controller alone; the router stays the client's listener and goes on serving the
// others.
void TopOnNotices::stop(ATBannerListener* controller) {
    bannerRouter().remove(controller);
}

void TopOnNotices::stop(ATInterstitialListener* controller) {
    interstitialRouter().remove(controller);
}

void TopOnNotices::stop(ATRewardedVideoListener* controller) {
    rewardedVideoRouter().remove(controller);
}

// Accepts an amount of 1 to 18 digits and nothing else: "1250000" gives valueMicros 1250000, while
// "", "-5", "1.25" and a text of 19 digits give nullopt. The limit of 18 keeps stoll from
// throwing, as 999999999999999999 is below the 64-bit maximum of about 9.22e18. "0" is valid and
// yields a value of zero.
std::optional<ghost::networks::AdValue> paidValueOf(const ghost::topon::ATCallbackInfo& info) {
    const auto micros = info.fields.find(ghost::topon::INFO_VALUE_MICROS);
    if (micros == info.fields.end() || micros->second.empty() ||
        micros->second.find_first_not_of("0123456789") != std::string::npos || micros->second.size() > 18)
        return std::nullopt;
    ghost::networks::AdValue value;
    value.valueMicros = std::stoll(micros->second);
    // Currency and precision are optional: a missing field leaves the member as AdValue
    // initializes it and does not reject the amount.
    if (auto it = info.fields.find(ghost::topon::INFO_CURRENCY); it != info.fields.end())
        value.currency = it->second;
    if (auto it = info.fields.find(ghost::topon::INFO_PRECISION); it != info.fields.end())
        value.precision = it->second;
    return value;
}

} // namespace Tarn::advertisement::TopOn
