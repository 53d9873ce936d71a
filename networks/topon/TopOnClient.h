#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "networks/common/ClientThread.h"
#include "networks/common/DriverState.h"
#include "networks/topon/ATListeners.h"

/// The TopOn client's inner working, shared by its three ad formats and its script functions.
namespace ghost::topon::detail {

inline constexpr const char* NETWORK = "topon";
inline constexpr const char* DISPLAY_NAME = "TopOn";

/// The one listener of a format. Delivery holds the lock, so once a new listener is set no
/// notice still runs on the old one; recursive, because a listener may register from a notice.
template <class Listener> struct ListenerSlot {
    std::recursive_mutex mutex;
    Listener* listener = nullptr;

    void set(Listener* l) {
        std::lock_guard lock(mutex);
        listener = l;
    }
    void remove(Listener* l) {
        std::lock_guard lock(mutex);
        if (listener == l) listener = nullptr;
    }
    void deliver(const std::function<void(Listener&)>& notice) {
        std::lock_guard lock(mutex);
        if (listener) notice(*listener);
    }
};

struct BannerState {
    bool loaded = false;
    bool visible = false;
    std::optional<ATBannerPosition> position;
};

struct ClientState {
    std::mutex mutex;
    bool initialized = false;
    std::string channel;
    bool logDebug = false;
    std::map<std::string, BannerState> banners;
    std::set<std::string> interstitialsReady;
    std::set<std::string> rewardedReady;
    std::optional<networks::SandboxDice> dice;
};

ClientState& state();
networks::ClientThread& thread();
ListenerSlot<ATBannerListener>& bannerListener();
ListenerSlot<ATInterstitialListener>& interstitialListener();
ListenerSlot<ATRewardedVideoListener>& rewardedListener();

/// Hands a notice to the client's thread, for the listener registered when it runs.
void notifyBanner(std::function<void(ATBannerListener&)> notice);
void notifyInterstitial(std::function<void(ATInterstitialListener&)> notice);
void notifyRewarded(std::function<void(ATRewardedVideoListener&)> notice);

/// The sandbox's delivery: hands the notice to the client's thread and waits until it ran, so
/// the listener's posts reach the main-thread queue in the frame the notice became due.
void sandboxNotifyBanner(std::function<void(ATBannerListener&)> notice);
void sandboxNotifyInterstitial(std::function<void(ATInterstitialListener&)> notice);
void sandboxNotifyRewarded(std::function<void(ATRewardedVideoListener&)> notice);

struct LoadOutcome {
    double latency = 0.0;
    bool fills = true;
    std::string code;
    std::string message;
};
/// Rolls a sandbox load; a client not started yet always fails.
LoadOutcome rollLoad();
double showDuration();
ATCallbackInfo sandboxInfo(const std::string& unitId);

void resetClient();

} // namespace ghost::topon::detail
