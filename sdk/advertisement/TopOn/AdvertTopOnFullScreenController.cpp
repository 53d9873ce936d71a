/*
 * Holds the load, readiness and show logic common to two full-screen ad formats, written once as a
 * template over the client's listener type. Format maps that type to the matching client calls,
 * and the same type picks the TopOnNotices registry. A load goes out through Format, the result
 * returns as a notice to the derived class, and show uses up the loaded state. A new load is
 * therefore needed before Loaded can answer true again.
 */
#include "sdk/advertisement/TopOn/AdvertTopOnFullScreenController.h"

#include <utility>

#include "networks/topon/ATInterstitialAd.h"
#include "networks/topon/ATRewardedVideo.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/TopOn/TopOnNotices.h"

namespace Tarn::advertisement::TopOn {

using namespace ghost::topon;

namespace {

/// The client's calls for the format of Listener.
template <class Listener> struct Format;

// The primary template has no definition, so a Listener without a specialization here fails to
// compile instead of calling the wrong client class.
template <> struct Format<ATInterstitialListener> {
    static void load(const std::string& unit) { ATInterstitialAd::loadAd(unit, ATExtras{}); }
    static void show(const std::string& unit) { ATInterstitialAd::showAd(unit); }
};

template <> struct Format<ATRewardedVideoListener> {
    static void load(const std::string& unit) { ATRewardedVideo::loadAd(unit, ATExtras{}); }
    static void show(const std::string& unit) { ATRewardedVideo::showAd(unit); }
};

} // namespace

// loadLine is kept as a pointer and not copied, so its text must outlive the controller; a string
// literal does.
template <class Listener>
AdvertTopOnFullScreenController<Listener>::AdvertTopOnFullScreenController(Json cfgObj, OptString appName,
                                                                           OptString appDesc, bool ifDebug,
                                                                           int32_t type, const char* tag,
                                                                           const char* loadLine)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug, type,
                           AdvertManager::ADSOURCE_TOPON, tag, std::nullopt),
      m_loadLine(loadLine) {
    TopOnNotices::listen(ID().value_or(std::string()), this);
}

template <class Listener> AdvertTopOnFullScreenController<Listener>::~AdvertTopOnFullScreenController() {
    TopOnNotices::stop(this);
}

// No method here registers again, so after this call the controller gets no further notices, even
// for a load still under way.
template <class Listener> void AdvertTopOnFullScreenController<Listener>::stopListening() {
    TopOnNotices::stop(this);
}

template <class Listener>
void AdvertTopOnFullScreenController<Listener>::log(int type, const std::string& message) const {
    TARNUtil::TARNLog(type, m_controllerName, message);
}

// When startLoad declines, the answer is still true but no request, log line or baseOnRequest
// follows.
template <class Listener>
bool AdvertTopOnFullScreenController<Listener>::load(ghost::ObjectRef gameObject,
                                                     AdvertControllerListener* listener) {
    if (!startLoad(std::move(gameObject), listener)) return true;
    const std::string unit = ID().value_or(std::string());
    Format<Listener>::load(unit);
    log(TARNUtil::LOG_TYPE_DEBUG, m_loadLine + unit);
    baseOnRequest();
    return true;
}

// The client is not asked; the base rule and the state must both agree.
template <class Listener> bool AdvertTopOnFullScreenController<Listener>::Loaded() {
    return AdvertBaseController::Loaded() && m_state == STATE_LOADED;
}

template <class Listener>
bool AdvertTopOnFullScreenController<Listener>::show(ghost::ObjectRef gameObject,
                                                     AdvertControllerListener* listener) {
    // A refusal by the base leaves m_state untouched, so a loaded ad remains available for a later
    // show.
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    // The client shows a loaded ad once; readiness is this state, so it goes with the show.
    m_state = STATE_IDLE;
    Format<Listener>::show(ID().value_or(std::string()));
    return true;
}

template <class Listener> bool AdvertTopOnFullScreenController<Listener>::close() {
    AdvertBaseController::close();
    return true;
}

// The member bodies live in this source file and the header declares these instantiations extern,
// so removing one leaves its controller without definitions at link time. A further format needs a
// line here, one in the header and a Format specialization.
template class AdvertTopOnFullScreenController<ATInterstitialListener>;
template class AdvertTopOnFullScreenController<ATRewardedVideoListener>;

} // namespace Tarn::advertisement::TopOn
