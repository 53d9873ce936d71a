#pragma once

#include <functional>
#include <memory>
#include <string>

#include "networks/admob/AdTypes.h"

namespace ghost::admob {
class BannerView;
class InterstitialAd;
class RewardedAd;
} // namespace ghost::admob

/// The AdMob client's inner working, shared by its ad objects and its script functions.
namespace ghost::admob::detail {

inline constexpr const char* NETWORK = "admob";
inline constexpr const char* DISPLAY_NAME = "AdMob";

enum class EventKind { Loaded, FailedToLoad, Opening, Closed, LeavingApplication, FailedToShow, Reward };

struct AdObjectAccess {
    static std::atomic<bool>& loaded(AdObject& ad) { return ad.m_loaded; }
    static std::atomic<bool>& destroyed(AdObject& ad) { return ad.m_destroyed; }
    static std::atomic<bool>& visible(AdObject& ad) { return ad.m_visible; }
    static bool isLoaded(const AdObject& ad) { return ad.m_loaded; }
    static bool isDestroyed(const AdObject& ad) { return ad.m_destroyed; }
};

/// Hands an event to the client's thread. Load outcomes of a destroyed object are dropped;
/// events of an ad that is on screen are not.
void deliver(std::shared_ptr<AdObject> ad, EventKind kind, std::string message = {}, Reward reward = {});
/// The sandbox's delivery: hands the event to the client's thread and waits until it ran.
void sandboxDeliver(std::shared_ptr<AdObject> ad, EventKind kind, std::string message = {},
                    Reward reward = {});

/// The sandbox's part of each operation; main thread only.
void sandboxLoad(const std::shared_ptr<AdObject>& ad);
void sandboxShowBanner(const std::shared_ptr<BannerView>& view);
void sandboxHideBanner(const std::shared_ptr<BannerView>& view);
void sandboxRemoveBanner(const std::shared_ptr<BannerView>& view);
void sandboxShowFullScreen(const std::shared_ptr<AdObject>& ad, bool rewarded);

/// Runs work on the main thread at the next frame (the sandbox's surface calls).
void onMainThread(std::function<void()> work);

/// The shared_ptr that owns ad, or null with one log line when it is not held by one.
std::shared_ptr<AdObject> owning(AdObject& ad, const char* operation);

/// Completes start-up on the client's thread: every pending initialize callback runs.
std::function<void()> completionWork(std::string statusText);

void resetClient();

} // namespace ghost::admob::detail
