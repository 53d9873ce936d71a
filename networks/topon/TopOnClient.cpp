/*
 * Holds the client's process-wide objects, resets them and implements the start-up settings. The
 * state and the driver slot live in one Client, while the thread and the listener slots are
 * separate objects; all are made on first use through lasting. Making the Client also registers
 * resetClient, which puts the state back to its defaults.
 */
#include "networks/topon/TopOnClient.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "networks/common/DriverState.h"
#include "networks/topon/ATSDK.h"

namespace ghost::topon {

std::string ATCallbackInfo::toString() const {
    // The map hands its keys over sorted and ordered_json keeps that order, so equal fields give
    // equal text; no fields give {}. dump throws on text that is not valid UTF-8.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : fields)
        object[key] = value;
    return object.dump();
}

namespace detail {
namespace {

void resetClient();

// Never destroyed: a listener may unregister from a late destructor at exit. Made on first
// use, so a call from another file's static set-up finds them.
template <class T, class... Args> T& lasting(Args&&... args) {
    // One object per combination of T and argument types, built with the first call's arguments;
    // those of later calls are ignored.
    static T* object = new T(std::forward<Args>(args)...);
    return *object;
}

struct Client {
    ClientState state;
    networks::DriverSlot<TopOnDriver> driver{NETWORK, makeSandbox, makeScript};
};

Client& client() {
    static Client* c = [] {
        // Uses lasting, not client(): entering the same static's initialisation again would be
        // undefined behaviour.
        auto* made = &lasting<Client>();
        networks::driver::registerClient(NETWORK, resetClient);
        return made;
    }();
    return *c;
}

// The thread, though, ends with the program's statics.
struct ThreadStopper {
    ~ThreadStopper() { thread().stop(); }
} threadStopper;

void resetClient() {
    thread().stop();
    client().driver.reset();
    // The slots are cleared before the state's mutex is taken. A running notice holds its slot's
    // lock and may ask for the state, so taking them the other way round could deadlock.
    listenerSlot<ATBannerListener>().set(nullptr);
    listenerSlot<ATInterstitialListener>().set(nullptr);
    listenerSlot<ATRewardedVideoListener>().set(nullptr);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    s.channel.clear();
    s.logDebug = false;
    s.gdprLevel = ATGDPRLevel::Personalized;
    s.banners.clear();
    for (auto& units : s.ready)
        units.clear();
}

} // namespace

ClientState& state() {
    return client().state;
}
networks::ClientThread& thread() {
    return lasting<networks::ClientThread>("topon-client");
}
std::shared_ptr<TopOnDriver> driver() {
    return client().driver.get();
}
template <class Listener> ListenerSlot<Listener>& listenerSlot() {
    // Called for its side effect: the reset is registered before a slot is handed out, so a
    // listener set as the very first use is cleared too.
    client();
    return lasting<ListenerSlot<Listener>>();
}
// The template's body is in this file alone, so each listener type needs its instantiation here
// for other files to link.
template ListenerSlot<ATBannerListener>& listenerSlot<ATBannerListener>();
template ListenerSlot<ATInterstitialListener>& listenerSlot<ATInterstitialListener>();
template ListenerSlot<ATRewardedVideoListener>& listenerSlot<ATRewardedVideoListener>();

} // namespace detail

using namespace detail;

void ATSDK::setChannel(const std::string& channel) {
    networks::driver::record(NETWORK, "setChannel", {channel});
    std::lock_guard lock(state().mutex);
    state().channel = channel;
}

void ATSDK::setLogDebug(bool enabled) {
    networks::driver::record(NETWORK, "setLogDebug", {enabled ? "true" : "false"});
    std::lock_guard lock(state().mutex);
    state().logDebug = enabled;
}

void ATSDK::initSDK(const std::string& appId, const std::string& appKey) {
    // The key stays in memory: it is a secret of the publisher's account and never logged.
    networks::driver::record(NETWORK, "initSDK", {appId, appKey});
    bool debug;
    {
        std::lock_guard lock(state().mutex);
        state().initialized = true;
        debug = state().logDebug;
    }
    if (debug) Log::message("topon: started with app id " + appId);
}

bool ATSDK::isInitialized() {
    std::lock_guard lock(state().mutex);
    return state().initialized;
}

void ATSDK::setGDPRLevel(ATGDPRLevel level) {
    networks::driver::record(NETWORK, "setGDPRLevel",
                             {level == ATGDPRLevel::Personalized ? "personalized" : "nonpersonalized"});
    std::lock_guard lock(state().mutex);
    state().gdprLevel = level;
}

ATGDPRLevel ATSDK::getGDPRLevel() {
    std::lock_guard lock(state().mutex);
    return state().gdprLevel;
}

} // namespace ghost::topon
