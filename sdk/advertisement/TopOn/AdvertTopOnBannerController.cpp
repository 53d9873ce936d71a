/*
 * Runs one TopOn banner unit: requests it, places it on screen, hides or removes it, and turns the
 * client's notices into steps of the base controller. The constructor registers the object with
 * TopOnNotices under its unit id, and notices then arrive through the onBanner methods until
 * stopListening or the destructor unregisters it. A load ends in a loaded notice, which itself
 * calls show. The flag m_ifHided separates a first placement from bringing back a hidden banner.
 */
#include "sdk/advertisement/TopOn/AdvertTopOnBannerController.h"

#include <algorithm>
#include <utility>

#include "engine/input/Input.h"
#include "networks/topon/ATBannerAd.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/TopOn/TopOnNotices.h"

namespace Tarn::advertisement::TopOn {

using namespace ghost::topon;

AdvertTopOnBannerController::AdvertTopOnBannerController(Json cfgObj, OptString appName, OptString appDesc,
                                                         bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                           AdvertManager::ADTYPE_BANNER, AdvertManager::ADSOURCE_TOPON, TAG, std::nullopt) {
    // The type of this selects the banner overload, and with it the banner registry. The registry
    // keeps a bare pointer and does not own the controller.
    TopOnNotices::listen(ID().value_or(std::string()), this);
}

// The entry must go before the object does, or a later notice would be delivered to a dead
// pointer. After stopListening the second removal finds no entry and changes nothing.
AdvertTopOnBannerController::~AdvertTopOnBannerController() {
    TopOnNotices::stop(this);
}

void AdvertTopOnBannerController::stopListening() {
    TopOnNotices::stop(this);
}

void AdvertTopOnBannerController::log(int type, const std::string& message) const {
    TARNUtil::TARNLog(type, TAG, message);
}

// Answers true even when startLoad declines; in that case nothing is requested from the client and
// baseOnRequest is not called.
bool AdvertTopOnBannerController::load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    if (!startLoad(std::move(gameObject), listener)) return true;
    ATBannerExtras extras;
    const float width = ghost::Input::current().screenSize().x;
    // The cast drops the fraction and max keeps the width at 1 or more: a screen 1080.5 wide gives
    // 1080 by 200, a width of 0 gives 1 by 200.
    extras.bannerSize = ATSize{std::max(1, static_cast<int>(width)), BANNER_HEIGHT_PIXELS, true};
    const std::string unit = ID().value_or(std::string());
    ATBannerAd::loadBannerAd(unit, extras);
    log(TARNUtil::LOG_TYPE_DEBUG, "TARNTopOnBannerController load with " + unit);
    baseOnRequest();
    return true;
}

bool AdvertTopOnBannerController::Loaded() {
    return AdvertBaseController::Loaded() && m_state == STATE_LOADED;
}

bool AdvertTopOnBannerController::show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    const std::string unit = ID().value_or(std::string());
    // This call passes no position, unlike the first placement below. Clearing the flag sends the
    // next show down the positioning path.
    if (m_ifHided) {
        ATBannerAd::showBannerAd(unit);
        m_ifHided = false;
        return false;
    }
    // Top needs a string entry equal to TopCenter, case included. A missing entry, a value of
    // another type or any other string gives Bottom, so BottomCenter needs no test of its own.
    const auto it = m_cfgObj.is_object() ? m_cfgObj.find(CFG_TAG_BANNERPOSITION) : m_cfgObj.end();
    const bool top = it != m_cfgObj.end() && it->is_string() && *it == CFG_TAG_BP_TOPCENTER;
    ATBannerAd::showBannerAd(unit, top ? ATBannerPosition::Top : ATBannerPosition::Bottom);
    return true;
}

// The base's answer is ignored, so the client is told to remove the banner whatever the base
// decides.
bool AdvertTopOnBannerController::close() {
    AdvertBaseController::close();
    ATBannerAd::removeBannerAd(ID().value_or(std::string()));
    return true;
}

bool AdvertTopOnBannerController::hide() {
    AdvertBaseController::hide();
    m_ifHided = true;
    ATBannerAd::hideBannerAd(ID().value_or(std::string()));
    return true;
}

void AdvertTopOnBannerController::onBannerLoaded(const std::string& /*unitId*/) {
    baseOnLoaded();
    show(m_gameObject, m_listener);
}

void AdvertTopOnBannerController::onBannerLoadFailed(const std::string& /*unitId*/, const std::string& code,
                                                     const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR, "Banner onAdFailed message " + message);
    // baseOnError takes just the message, so the code is handed over separately and before it.
    noteErrorCode(code);
    baseOnError(message);
}

void AdvertTopOnBannerController::onBannerImpression(const std::string& unitId, const ATCallbackInfo& info) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Developer callback onAdImpress :" + unitId);
    // An impression without a usable value is logged but reports no payment.
    if (auto value = paidValueOf(info)) baseOnPaid(*value);
}

void AdvertTopOnBannerController::onBannerClicked(const std::string& /*unitId*/,
                                                  const ATCallbackInfo& /*info*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Banner HandleOnAdLeavingApplication message");
    baseOnClicked();
}

void AdvertTopOnBannerController::onBannerAutoRefreshed(const std::string& unitId,
                                                        const ATCallbackInfo& /*info*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, "Developer callback onAdAutoRefresh :" + unitId);
}

// A failed refresh stays in the log and does not go through baseOnError, so it is kept apart from
// a failed load.
void AdvertTopOnBannerController::onBannerAutoRefreshFailed(const std::string& unitId,
                                                            const std::string& code,
                                                            const std::string& message) {
    log(TARNUtil::LOG_TYPE_ERROR,
        "Developer callback onAdAutoRefreshFail : " + unitId + "--code:" + code + "--msg:" + message);
}

void AdvertTopOnBannerController::onBannerClosed(const std::string& /*unitId*/) {
    baseOnFinish(std::string("onAdClose"));
}

// Ends the same way as onBannerClosed; the string passed to baseOnFinish tells the two apart.
void AdvertTopOnBannerController::onBannerCloseButtonTapped(const std::string& /*unitId*/,
                                                            const ATCallbackInfo& /*info*/) {
    baseOnFinish(std::string("onAdCloseButtonTapped"));
}

} // namespace Tarn::advertisement::TopOn
