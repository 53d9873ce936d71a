/*
 * Implements interstitials and rewarded videos with one template, where the format type supplies
 * the listener slot, the recorded operation name and the FormatKind given to the driver. Loading
 * clears the unit's ready mark before the driver is asked, and hasAdReady reads that mark from the
 * shared state under its mutex. Showing goes straight to the driver, without checking the mark
 * here.
 */
#include "networks/topon/ATFullScreenAd.h"

#include <type_traits>

#include "networks/common/DriverState.h"
#include "networks/topon/TopOnClient.h"

namespace ghost::topon {

using namespace detail;
namespace calls = networks::driver;

namespace {

// Any format other than InterstitialFormat maps to RewardedVideo, so a third format needs a case
// here.
template <class Format> constexpr FormatKind formatOf() {
    return std::is_same_v<Format, InterstitialFormat> ? FormatKind::Interstitial : FormatKind::RewardedVideo;
}

template <class Format> std::string operation(const char* before, const char* after) {
    return std::string(before) + Format::NAME + after;
}

} // namespace

template <class Format> void ATFullScreenAd<Format>::setListener(Listener* listener) {
    // The temporary string lives until the end of this statement, so the pointer stays valid
    // throughout the record call.
    calls::record(NETWORK, operation<Format>("set", "Listener").c_str(), {listener ? "listener" : "none"});
    listenerSlot<Listener>().set(listener);
}

template <class Format> void ATFullScreenAd<Format>::removeListener(Listener* listener) {
    listenerSlot<Listener>().remove(listener);
}

template <class Format>
void ATFullScreenAd<Format>::loadAd(const std::string& unitId, const ATExtras& extras) {
    calls::record(NETWORK, operation<Format>("load", "Ad").c_str(),
                  {unitId, std::to_string(extras.size()) + " extras"});
    {
        std::lock_guard lock(state().mutex);
        // Done before the driver call: erasing afterwards could wipe out the mark of an ad that
        // became ready at once.
        state().readyOf(formatOf<Format>()).erase(unitId);
    }
    driver()->loadFullScreen(formatOf<Format>(), unitId);
}

template <class Format> bool ATFullScreenAd<Format>::hasAdReady(const std::string& unitId) {
    calls::record(NETWORK, operation<Format>("has", "AdReady").c_str(), {unitId});
    std::lock_guard lock(state().mutex);
    return state().readyOf(formatOf<Format>()).count(unitId) > 0;
}

template <class Format> void ATFullScreenAd<Format>::showAd(const std::string& unitId) {
    calls::record(NETWORK, operation<Format>("show", "Ad").c_str(), {unitId});
    driver()->showFullScreen(formatOf<Format>(), unitId);
}

// The member definitions are visible only in this source file, so each format used elsewhere must
// be instantiated here or linking fails.
template class ATFullScreenAd<InterstitialFormat>;
template class ATFullScreenAd<RewardedVideoFormat>;

} // namespace ghost::topon
