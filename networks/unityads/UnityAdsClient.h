#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "networks/common/Driver.h"
#include "networks/unityads/Advertisement.h"

/// The Unity Ads client's inner working, shared by its API, its sandbox and its script.
namespace ghost::unityads::detail {

inline constexpr const char* NETWORK = "unityads";
inline constexpr const char* DISPLAY_NAME = "Unity Ads";

struct ClientState {
    std::mutex mutex;
    bool initialized = false;
    std::string gameId;
    bool testMode = false;
    std::vector<IUnityAdsListener*> listeners;
    std::set<std::string> ready;
    std::set<std::string> known; ///< every unit asked about or shown
    std::set<std::string> becomingReady;
    BannerPosition bannerPosition = BannerPosition::BottomCenter;
    std::string bannerUnit;
    bool bannerLoaded = false;
    bool bannerVisible = false;
    BannerLoadOptions loadOptions;
    BannerOptions showOptions;
    /// Every meta data value set, by "category.key".
    std::map<std::string, std::string> metaData;
};

/// What stands behind the client: the sandbox (UnityAdsSandbox.cpp) or the script
/// (UnityAdsScript.cpp). The API has done its own bookkeeping when it calls it.
class UnityAdsDriver {
public:
    virtual ~UnityAdsDriver() = default;
    /// The first initialize of a run.
    virtual void startUp() = 0;
    /// isReady was asked about the unit.
    virtual void askedAbout(const std::string& unitId) = 0;
    /// The unit was shown; ready: it was ready, and that readiness is used up.
    virtual void show(const std::string& unitId, bool ready) = 0;
    /// The load and its options are recorded as the banner's.
    virtual void loadBanner(const std::string& unitId, BannerLoadOptions options) = 0;
    /// The show options are recorded as the banner's.
    virtual void showBanner(const std::string& unitId, BannerOptions options) = 0;
    virtual void hideBanner(bool destroy) = 0;
};

/// The driver in force, picked when the client is first used after a reset.
std::shared_ptr<UnityAdsDriver> driver();
std::shared_ptr<UnityAdsDriver> makeSandbox(const networks::NetworkSandboxSettings& settings);
std::shared_ptr<UnityAdsDriver> makeScript();

ClientState& state();
/// Whether the meta data allow personalised ads.
bool personalisedAds();

/// Queues work for the next frame of the current engine (one log line without an engine).
void toFrameLoop(std::function<void()> work);
/// Main thread: gives a notice to every listener still registered when its turn comes.
void notifyListeners(const std::function<void(IUnityAdsListener&)>& notice);
/// notifyListeners in the next frame.
void queueNotice(std::function<void(IUnityAdsListener&)> notice);

} // namespace ghost::unityads::detail
