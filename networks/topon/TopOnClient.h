#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "engine/Log.h"
#include "networks/common/ClientThread.h"
#include "networks/common/Driver.h"
#include "networks/topon/ATListeners.h"
#include "networks/topon/ATSDK.h"

/// The TopOn client's inner working, shared by its ad formats, its sandbox and its script.
namespace ghost::topon::detail {

inline constexpr const char* NETWORK = "topon";
inline constexpr const char* DISPLAY_NAME = "TopOn";

/// The full-screen formats, which share one shape (ATFullScreenAd).
enum class FormatKind { Interstitial, RewardedVideo };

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
    ATGDPRLevel gdprLevel = ATGDPRLevel::Personalized;
    std::map<std::string, BannerState> banners;
    std::array<std::set<std::string>, 2> ready; ///< by FormatKind: the units with an ad ready
    std::set<std::string>& readyOf(FormatKind format) { return ready[static_cast<size_t>(format)]; }
};

/// What stands behind the client: the sandbox (TopOnSandbox.cpp) or the script
/// (TopOnScript.cpp). The ad formats have done their own bookkeeping when they call it.
class TopOnDriver {
public:
    virtual ~TopOnDriver() = default;
    virtual void loadBanner(const std::string& unitId) = 0;
    /// The banner is marked visible at its position; it goes on screen once it is loaded.
    virtual void showBanner(const std::string& unitId) = 0;
    virtual void hideBanner(const std::string& unitId) = 0;
    virtual void removeBanner(const std::string& unitId) = 0;
    virtual void loadFullScreen(FormatKind format, const std::string& unitId) = 0;
    virtual void showFullScreen(FormatKind format, const std::string& unitId) = 0;
};

/// The driver in force, picked when the client is first used after a reset.
std::shared_ptr<TopOnDriver> driver();
std::shared_ptr<TopOnDriver> makeSandbox(const networks::NetworkSandboxSettings& settings);
std::shared_ptr<TopOnDriver> makeScript();

ClientState& state();
networks::ClientThread& thread();
/// The slot of one listener type (ATBannerListener, ATInterstitialListener,
/// ATRewardedVideoListener).
template <class Listener> ListenerSlot<Listener>& listenerSlot();

/// Hands a notice to the client's thread, for the listener registered when it runs.
template <class Listener> void notify(std::function<void(Listener&)> notice) {
    thread().post([notice = std::move(notice)] { listenerSlot<Listener>().deliver(notice); });
}
/// The same, and waits until it ran (the sandbox's delivery, which keeps a seeded run
/// repeatable).
template <class Listener> void notifyAndWait(std::function<void(Listener&)> notice) {
    if (!thread().postAndWait([notice = std::move(notice)] { listenerSlot<Listener>().deliver(notice); }))
        Log::error("topon: the client's thread did not hand a notice on in time");
}

} // namespace ghost::topon::detail
