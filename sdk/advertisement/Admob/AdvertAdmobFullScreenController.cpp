/*
 * Runs the load, show and event path of a full-screen AdMob ad and leaves the ad object itself to
 * the subclass. load() passes the gate in startLoad(), has makeAd() create and request the ad,
 * then records the request. The handle... methods run on the main thread, write a line and pass
 * the event to a baseOn... entry, which keeps the state and tells the listener.
 */
#include "sdk/advertisement/Admob/AdvertAdmobFullScreenController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Admob {

AdvertAdmobFullScreenController::AdvertAdmobFullScreenController(Json cfgObj, OptString appName,
                                                                 OptString appDesc, bool ifDebug,
                                                                 int32_t type, const char* tag,
                                                                 const char* testUnit, const Texts& texts)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug, type,
                           AdvertManager::ADSOURCE_ADMOB, tag, testUnit),
      m_texts(texts) {}

void AdvertAdmobFullScreenController::log(int type, const std::string& message) const {
    TARNUtil::TARNLog(type, m_controllerName, message);
}

bool AdvertAdmobFullScreenController::load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    // True comes back even when startLoad() refuses because a load is outstanding or consent is
    // pending.
    if (!startLoad(std::move(gameObject), listener)) return true;
    const std::string unit = ID().value_or(std::string());
    makeAd(unit);
    log(TARNUtil::LOG_TYPE_DEBUG, m_texts.loadLine + unit);
    // Recording the request after makeAd() is in time: wire() posts the ad's events to the main
    // thread, so none is handled before this method returns.
    baseOnRequest();
    return true;
}

bool AdvertAdmobFullScreenController::Loaded() {
    return AdvertBaseController::Loaded() && adLoaded();
}

bool AdvertAdmobFullScreenController::show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    // The base calls the virtual Loaded(), so getting past this line means adLoaded() was true and
    // showAd() has an ad object.
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    showAd();
    return true;
}

bool AdvertAdmobFullScreenController::close() {
    AdvertBaseController::close();
    return true;
}

void AdvertAdmobFullScreenController::handleLoaded() {
    log(TARNUtil::LOG_TYPE_DEBUG, m_texts.loaded);
    baseOnLoaded();
}

void AdvertAdmobFullScreenController::handleFailedToLoad(const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, m_texts.failedToLoad + message);
    baseOnError(message);
}

void AdvertAdmobFullScreenController::handleOpened() {
    log(TARNUtil::LOG_TYPE_DEBUG, m_texts.opened);
    baseOnShowed();
}

void AdvertAdmobFullScreenController::handleClosed() {
    log(TARNUtil::LOG_TYPE_DEBUG, m_texts.closed);
    baseOnFinish(std::string("AdClosed"));
}

} // namespace Tarn::advertisement::Admob
