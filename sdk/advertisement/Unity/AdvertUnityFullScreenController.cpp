/*
 * Connects one full-screen unit to the client's shared listener list, on which it stays from
 * construction until stopListening or destruction. Notices that name a unit pass through isOwnUnit
 * before they become base controller events, and errors, which name none, go through unfiltered.
 * load sends nothing to the client, so real readiness is known only from Loaded(), which asks it.
 */
#include "sdk/advertisement/Unity/AdvertUnityFullScreenController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Unity {

using ghost::unityads::Advertisement;
using ghost::unityads::ShowResult;

AdvertUnityFullScreenController::AdvertUnityFullScreenController(Json cfgObj, OptString appName,
                                                                 OptString appDesc, bool ifDebug,
                                                                 int32_t type, const char* tag,
                                                                 bool grantsReward)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug, type,
                           AdvertManager::ADSOURCE_UNITY, tag, std::nullopt),
      m_grantsReward(grantsReward) {
    Advertisement::addListener(this);
}

AdvertUnityFullScreenController::~AdvertUnityFullScreenController() {
    Advertisement::removeListener(this);
}

void AdvertUnityFullScreenController::stopListening() {
    Advertisement::removeListener(this);
}

// A controller without an ID owns no unit, so it matches nothing, not even an empty unit name.
bool AdvertUnityFullScreenController::isOwnUnit(const std::string& unitId) const {
    const OptString own = ID();
    return own && *own == unitId;
}

bool AdvertUnityFullScreenController::load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    // There is no request to wait for, so the state skips the loading step; Loaded() still returns
    // false until the client has the unit ready.
    m_state = STATE_LOADED;
    AdvertBaseController::load(std::move(gameObject), listener);
    return true;
}

bool AdvertUnityFullScreenController::Loaded() {
    return AdvertBaseController::Loaded() && Advertisement::isReady(ID().value_or(std::string()));
}

bool AdvertUnityFullScreenController::show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    Advertisement::show(ID().value_or(std::string()));
    return true;
}

void AdvertUnityFullScreenController::onUnityAdsReady(const std::string& unitId) {
    if (isOwnUnit(unitId)) baseOnLoaded();
}

// The notice carries no unit name, so each controller on the listener list reports the same error,
// whichever unit caused it.
void AdvertUnityFullScreenController::onUnityAdsDidError(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, m_controllerName, message);
    baseOnError(message);
}

void AdvertUnityFullScreenController::onUnityAdsDidStart(const std::string& unitId) {
    if (isOwnUnit(unitId)) baseOnShowed();
}

void AdvertUnityFullScreenController::onUnityAdsPaid(const std::string& unitId,
                                                     const ghost::networks::AdValue& value) {
    if (isOwnUnit(unitId)) baseOnPaid(value);
}

// One result leads to one ending: Skipped finishes without a reward, Failed ends in baseOnError
// with no baseOnFinish, and any other result finishes normally.
void AdvertUnityFullScreenController::onUnityAdsDidFinish(const std::string& unitId, ShowResult result) {
    if (!isOwnUnit(unitId)) return;
    if (result == ShowResult::Skipped) {
        baseOnFinish(std::string("AdvertUnityInterstitial Skipped"));
    } else if (result == ShowResult::Failed) {
        baseOnError(std::string("AdvertUnityInterstitial Failed"));
    } else {
        // The reward has to go out before baseOnFinish, so that it is reported while the show has
        // not yet been closed.
        if (m_grantsReward) baseOnRewarded(std::string("AdvertUnityInterstitial Finished"));
        baseOnFinish(std::string("AdvertUnityInterstitial Finished"));
    }
}

} // namespace Tarn::advertisement::Unity
