#include "sdk/advertisement/AdvertPlacement.h"

#include <utility>

#include "engine/Engine.h"
#include "sdk/MainThreadCheck.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/Admob/AdvertAdmobBannerController.h"
#include "sdk/advertisement/Admob/AdvertAdmobInterstitialController.h"
#include "sdk/advertisement/Admob/AdvertAdmobRewardedVideoController.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/advertisement/TopOn/AdvertTopOnBannerController.h"
#include "sdk/advertisement/TopOn/AdvertTopOnInterstitialController.h"
#include "sdk/advertisement/TopOn/AdvertTopOnRewardedVideoController.h"
#include "sdk/advertisement/Unity/AdvertUnityBannerController.h"
#include "sdk/advertisement/Unity/AdvertUnityInterstitialController.h"
#include "sdk/advertisement/Unity/AdvertUnityRewardedVideoController.h"

namespace Tarn::advertisement {

namespace {

/// The controller classes of one network, by the placement's ad type.
template <class Banner, class Interstitial, class Rewarded>
std::unique_ptr<AdvertBaseController> buildFor(int32_t type, const Json& cfgObj, const AdvertManager& manager,
                                               bool ifDebug) {
    switch (type) {
    case AdvertManager::ADTYPE_BANNER:
        return std::make_unique<Banner>(cfgObj, manager.AppName(), manager.AppDesc(), ifDebug);
    case AdvertManager::ADTYPE_INTERSTITIAL:
    case AdvertManager::ADTYPE_FULLVIDEO:
        return std::make_unique<Interstitial>(cfgObj, manager.AppName(), manager.AppDesc(), ifDebug);
    case AdvertManager::ADTYPE_REWARDVIDEO:
        return std::make_unique<Rewarded>(cfgObj, manager.AppName(), manager.AppDesc(), ifDebug);
    default:
        return nullptr;
    }
}

} // namespace

AdvertPlacement::AdvertPlacement(int32_t type, std::string position, int32_t showType,
                                 int32_t validLaunchTimes, bool ifShow, bool ifDebug)
    : m_type(type), m_position(std::move(position)), m_showType(showType),
      m_validLaunchTimes(validLaunchTimes), m_ifShow(ifShow), m_ifDebug(ifDebug) {}

AdvertPlacement::~AdvertPlacement() = default;

void AdvertPlacement::log(int type, const std::string& message) const {
    TARNUtil::TARNLog(type, TAG, message);
}

AdvertListener* AdvertPlacement::listener() const {
    return m_listenerLifetime.expired() ? nullptr : m_listener;
}

void AdvertPlacement::setListener(AdvertListener* listener) {
    if (listener == nullptr) return;
    m_listener = listener;
    m_listenerLifetime = listener->lifetime();
}

void AdvertPlacement::addAdvertController(const Json& cfgObj, const OptString& source) {
    AdvertManager* manager = AdvertManager::Instance();
    if (manager == nullptr) return;
    if (TARNUtil::isNullorEmptyString(source)) {
        log(TARNUtil::LOG_TYPE_ERROR, "addAdvertController param invalid");
        return;
    }
    if (!manager->getAppId(source)) {
        log(TARNUtil::LOG_TYPE_ERROR, "addAdvertController not init");
        return;
    }

    std::unique_ptr<AdvertBaseController> controller;
    const char* network = nullptr;
    std::string problem;
    const bool valid = AdvertBaseController::isValidConfig(cfgObj, problem);
    if (*source == AdvertManager::ADSOURCE_TOPON) {
        network = "TopOn";
        if (valid)
            controller =
                buildFor<TopOn::AdvertTopOnBannerController, TopOn::AdvertTopOnInterstitialController,
                         TopOn::AdvertTopOnRewardedVideoController>(m_type, cfgObj, *manager, m_ifDebug);
    } else if (*source == AdvertManager::ADSOURCE_ADMOB) {
        network = "Admob";
        if (valid)
            controller =
                buildFor<Admob::AdvertAdmobBannerController, Admob::AdvertAdmobInterstitialController,
                         Admob::AdvertAdmobRewardedVideoController>(m_type, cfgObj, *manager, m_ifDebug);
    } else if (*source == AdvertManager::ADSOURCE_UNITY) {
        network = "Unity";
        if (valid)
            controller =
                buildFor<Unity::AdvertUnityBannerController, Unity::AdvertUnityInterstitialController,
                         Unity::AdvertUnityRewardedVideoController>(m_type, cfgObj, *manager, m_ifDebug);
    } else {
        log(TARNUtil::LOG_TYPE_ERROR, "addAdvertController unknow source " + *source);
        return;
    }

    const bool knownType =
        m_type == AdvertManager::ADTYPE_BANNER || m_type == AdvertManager::ADTYPE_INTERSTITIAL ||
        m_type == AdvertManager::ADTYPE_FULLVIDEO || m_type == AdvertManager::ADTYPE_REWARDVIDEO;
    if (!knownType) {
        log(TARNUtil::LOG_TYPE_ERROR,
            std::string("addAdvertController ") + network + " unknow type " + std::to_string(m_type));
        return;
    }
    if (!valid) {
        // An entry the controller cannot be built from is dropped alone; the rest still apply.
        log(TARNUtil::LOG_TYPE_ERROR,
            "addAdvertController placement " + m_position + " " + network + " entry skipped: " + problem);
        return;
    }
    m_controllerList.push_back(std::move(controller));
}

int32_t AdvertPlacement::getNextControllerIndex(int32_t currentIndex) const {
    return currentIndex + 1 < static_cast<int32_t>(m_controllerList.size()) ? currentIndex + 1 : 0;
}

int32_t AdvertPlacement::CurrentShowIndexByShowType() {
    const auto count = static_cast<int32_t>(m_controllerList.size());
    if (m_showType == SHOWTYPE_RANDOM) return ghost::Engine::current().random().range(0, count);
    if (m_showType != SHOWTYPE_ROTATE) return 0;

    // The pick of a show is stored only when the next rotating show starts, so the stored
    // index trails the picks by one.
    const std::string key = TARNUtil::PREFERENCE_TAG_LASTSHOWINDEX + m_position;
    int32_t stored = TARNUtil::getPreferenceInt(key);
    if (m_lastIndex >= 0 && m_lastIndex != stored) {
        TARNUtil::setPreferenceInt(key, m_lastIndex);
        stored = m_lastIndex;
    }
    return stored >= 0 && stored < count ? getNextControllerIndex(stored) : 0;
}

std::string AdvertPlacement::launchText(const char* what) const {
    return std::string("AdvertPlacement ") + what + " with invalid launch time, validtime " +
           std::to_string(m_validLaunchTimes) + " launchtimes " + std::to_string(TARNUtil::AppRunCount());
}

bool AdvertPlacement::internalLoad(const ghost::ObjectRef& gameObject, AdvertListener* listener,
                                   bool ifLoadAndShow) {
    if (!m_ifShow) {
        log(TARNUtil::LOG_TYPE_ERROR, "AdvertPlacement loadAndShow with ifShow false");
        return false;
    }
    if (m_validLaunchTimes >= 1 && TARNUtil::AppRunCount() < m_validLaunchTimes) {
        log(TARNUtil::LOG_TYPE_INFO, launchText("loadAndShow"));
        return false;
    }
    if (m_controllerList.empty()) {
        log(TARNUtil::LOG_TYPE_ERROR, "load no controller ");
        return false;
    }
    setListener(listener);
    for (const auto& controller : m_controllerList) {
        if (ifLoadAndShow)
            controller->loadAndShow(gameObject, this);
        else
            controller->load(gameObject, this);
    }
    return true;
}

bool AdvertPlacement::load(const ghost::ObjectRef& gameObject, AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.load");
    return internalLoad(gameObject, listener, false);
}

bool AdvertPlacement::loadAndShow(const ghost::ObjectRef& gameObject, AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.loadAndShow");
    return internalLoad(gameObject, listener, true);
}

bool AdvertPlacement::isLoaded() {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.isLoaded");
    if (m_controllerList.empty()) {
        log(TARNUtil::LOG_TYPE_ERROR, "isLoaded no controller ");
        return false;
    }
    bool any = false;
    for (const auto& controller : m_controllerList)
        any = controller->Loaded() || any; // every controller is asked: each may start its reload
    return any;
}

bool AdvertPlacement::show(const ghost::ObjectRef& gameObject, AdvertListener* listener) {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.show");
    if (!m_ifShow) {
        log(TARNUtil::LOG_TYPE_ERROR, "AdvertPlacement show with ifShow false");
        return false;
    }
    if (m_validLaunchTimes >= 1 && TARNUtil::AppRunCount() < m_validLaunchTimes) {
        log(TARNUtil::LOG_TYPE_INFO, launchText("show"));
        return false;
    }
    if (!isLoaded()) {
        log(TARNUtil::LOG_TYPE_ERROR, "AdvertPlacement show isLoaded false");
        return false;
    }
    setListener(listener);
    int32_t index = CurrentShowIndexByShowType();
    log(TARNUtil::LOG_TYPE_DEBUG, "AdvertPlacement show get show index " + std::to_string(index));
    for (size_t tries = 0; tries < m_controllerList.size(); ++tries) {
        AdvertBaseController& controller = *m_controllerList[static_cast<size_t>(index)];
        if (controller.Loaded()) {
            m_lastIndex = index;
            return controller.show(gameObject, this);
        }
        log(TARNUtil::LOG_TYPE_DEBUG,
            "AdvertPlacement show index " + std::to_string(index) + " Loaded false");
        controller.load(gameObject, this);
        index = getNextControllerIndex(index);
    }
    log(TARNUtil::LOG_TYPE_ERROR,
        "AdvertPlacement show isLoaded true but nothing isloaded, maybe some cache timeout");
    return false;
}

bool AdvertPlacement::close() {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.close");
    for (const auto& controller : m_controllerList)
        controller->close();
    return true;
}

bool AdvertPlacement::hide() {
    TARN_MAIN_THREAD_ONLY("AdvertPlacement.hide");
    for (const auto& controller : m_controllerList)
        controller->hide();
    return true;
}

void AdvertPlacement::retire() {
    for (auto& controller : m_controllerList)
        controller->retire();
}

int32_t AdvertPlacement::getControllerIndex(const AdvertBaseController& controller) const {
    for (size_t i = 0; i < m_controllerList.size(); ++i)
        if (m_controllerList[i]->Equals(controller)) return static_cast<int32_t>(i);
    return -1;
}

void AdvertPlacement::onAdLoaded(AdvertBaseController* /*controller*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdLoaded");
    if (auto* l = listener()) l->onAdLoaded(m_type, m_position);
}

void AdvertPlacement::onAdShowed(AdvertBaseController* /*controller*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdShowed");
    if (auto* l = listener()) l->onAdShowed(m_type, m_position);
}

void AdvertPlacement::onAdClicked(AdvertBaseController* /*controller*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdClicked");
    if (auto* l = listener()) l->onAdClicked(m_type, m_position);
}

void AdvertPlacement::onAdRewarded(AdvertBaseController* /*controller*/, const OptString& /*message*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdRewarded");
    m_ifRewarded = true;
    if (auto* l = listener()) l->onAdRewarded(m_type, m_position);
}

void AdvertPlacement::onAdError(AdvertBaseController* /*controller*/, const OptString& error) {
    log(TARNUtil::LOG_TYPE_ERROR, " placement " + m_position + " onAdError " + error.value_or(std::string()));
    m_error = error;
}

void AdvertPlacement::onAdFinish(AdvertBaseController* /*controller*/) {
    log(TARNUtil::LOG_TYPE_DEBUG, " placement " + m_position + " onAdFinish");
    if (auto* l = listener()) l->onAdFinished(m_type, m_position);
}

} // namespace Tarn::advertisement
