/*
 * Drives one banner unit through the client's static Banner calls and turns the client's callbacks
 * into base controller events. The constructor fills two option objects once; load hands over
 * m_loadOptions and show hands over m_options. Load results, shows and hides come back through the
 * onBanner methods, which log and forward them, while a paid value goes straight to baseOnPaid.
 */
#include "sdk/advertisement/Unity/AdvertUnityBannerController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Unity {

using ghost::unityads::Advertisement;

// Each callback captures the raw this together with alive, and tests alive before it touches this,
// so a callback that comes after destruction does nothing.
AdvertUnityBannerController::AdvertUnityBannerController(Json cfgObj, OptString appName, OptString appDesc,
                                                         bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                           AdvertManager::ADTYPE_BANNER, AdvertManager::ADSOURCE_UNITY, TAG, std::nullopt) {
    // The client keeps the options after this controller may be gone; each callback checks.
    const auto alive = lifetime();
    m_options.showCallback = [this, alive] {
        if (!alive.expired()) onBannerShown();
    };
    m_options.paidCallback = [this, alive](const ghost::networks::AdValue& value) {
        if (!alive.expired()) baseOnPaid(value);
    };
    m_options.hideCallback = [this, alive] {
        if (!alive.expired()) onBannerHidden();
    };
    m_loadOptions.loadCallback = [this, alive] {
        if (!alive.expired()) onBannerLoaded();
    };
    m_loadOptions.errorCallback = [this, alive](const std::string& message) {
        if (!alive.expired()) onBannerError(message);
    };
}

AdvertUnityBannerController::~AdvertUnityBannerController() = default;

// Returns true even when startLoad declines; in that case no request goes out and baseOnRequest is
// not called.
bool AdvertUnityBannerController::load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    if (!startLoad(std::move(gameObject), listener)) return true;
    Advertisement::Banner::setPosition(ghost::unityads::BannerPosition::TopCenter);
    Advertisement::Banner::load(ID().value_or(std::string()), m_loadOptions);
    baseOnRequest();
    return true;
}

// The client is asked only once the base rule holds; a unit without an ID is asked for as an empty
// string.
bool AdvertUnityBannerController::Loaded() {
    return AdvertBaseController::Loaded() && Advertisement::isReady(ID().value_or(std::string()));
}

// A refusal by the base class ends here, before the client is touched.
bool AdvertUnityBannerController::show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner Show called");
    Advertisement::Banner::show(ID().value_or(std::string()), m_options);
    return true;
}

bool AdvertUnityBannerController::close() {
    AdvertBaseController::close();
    // The argument true destroys the banner, while hide() passes false and keeps it for a later
    // show.
    Advertisement::Banner::hide(true);
    // The client drops a pending load with the banner, so that load would never end.
    if (m_state == STATE_LOADING) m_state = STATE_IDLE;
    return true;
}

bool AdvertUnityBannerController::hide() {
    AdvertBaseController::hide();
    Advertisement::Banner::hide(false);
    return true;
}

void AdvertUnityBannerController::onBannerLoaded() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Ready");
    baseOnLoaded();
}

void AdvertUnityBannerController::onBannerError(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, message);
    baseOnError(message);
}

void AdvertUnityBannerController::onBannerShown() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Start");
    baseOnShowed();
}

// A hidden banner counts as a finished show, so the listener side hears of it through
// baseOnFinish.
void AdvertUnityBannerController::onBannerHidden() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "AdvertUnityBanner On Finish");
    baseOnFinish(std::string("AdverUnityBanner On Finish"));
}

} // namespace Tarn::advertisement::Unity
