#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "networks/admob/AdTypes.h"
#include "networks/common/Driver.h"

namespace ghost::networks {
class ClientThread;
}

namespace ghost::admob {
class BannerView;
class InterstitialAd;
class RewardedAd;
} // namespace ghost::admob

/// The AdMob client's inner working, shared by its ad objects, its sandbox and its script.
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

/// What stands behind the client: the sandbox (AdMobSandbox.cpp) or the script
/// (AdMobScript.cpp). The ad objects have done their own bookkeeping when they call it.
class AdMobDriver {
public:
    virtual ~AdMobDriver() = default;
    /// The first initialize of a run; start-up completes through completeStartUp().
    virtual void startUp() = 0;
    virtual void load(AdObject& ad) = 0;
    /// The view is marked visible; it goes on screen once it is loaded.
    virtual void showBanner(BannerView& view) = 0;
    virtual void hideBanner(BannerView& view) = 0;
    virtual void removeBanner(BannerView& view) = 0;
    /// A loaded interstitial or rewarded ad, shown once.
    virtual void showFullScreen(AdObject& ad, bool rewarded) = 0;
    /// A rewarded ad shown while not loaded.
    virtual void refuseShow(RewardedAd& ad) = 0;
};

/// The driver in force, picked when the client is first used after a reset.
std::shared_ptr<AdMobDriver> driver();
std::shared_ptr<AdMobDriver> makeSandbox(const networks::NetworkSandboxSettings& settings);
std::shared_ptr<AdMobDriver> makeScript();

/// Hands an event to the client's thread and returns. Load outcomes of a destroyed object are
/// dropped; events of an ad that is on screen are not.
void deliver(std::shared_ptr<AdObject> ad, EventKind kind, std::string message = {}, Reward reward = {});
/// Hands an event to the client's thread and waits until it was raised there (the sandbox's
/// delivery, which keeps a seeded run repeatable).
void deliverAndWait(std::shared_ptr<AdObject> ad, EventKind kind, std::string message = {},
                    Reward reward = {});
/// Raises the paid event of ad on the client's thread; wait: return only once it was raised.
void deliverPaid(std::shared_ptr<AdObject> ad, const networks::AdValue& value, bool wait);
/// Completes start-up on the client's thread: every pending initialize callback runs there.
/// wait: return only once they ran.
void completeStartUp(const std::string& statusText, bool wait);

/// The client's own thread, on which every event is raised.
networks::ClientThread& clientThread();
/// The live ad objects made for the unit, newest first.
std::vector<std::shared_ptr<AdObject>> liveObjects(const std::string& unitId);
/// How many ad objects of any kind were made for the unit since the last reset.
size_t objectsMade(const std::string& unitId);

/// The shared_ptr that owns ad, or null with one log line when it is not held by one.
std::shared_ptr<AdObject> owning(AdObject& ad, const char* operation);

} // namespace ghost::admob::detail
