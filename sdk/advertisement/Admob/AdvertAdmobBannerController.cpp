/*
 * Runs an AdMob banner view through load, show, hide and close, and turns its events into the base
 * controller's callbacks. load() replaces the previous view, connects the handlers and then
 * requests the ad. Events are posted to the main thread before they reach the HandleOn methods or
 * the base class. show() and hide() need the view that load() made, and after close() a new load()
 * has to come first.
 */
#include "sdk/advertisement/Admob/AdvertAdmobBannerController.h"

#include <utility>

#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement::Admob {

using namespace ghost::admob;

AdvertAdmobBannerController::AdvertAdmobBannerController(Json cfgObj, OptString appName, OptString appDesc,
                                                         bool ifDebug)
    : AdvertBaseController(std::move(cfgObj), std::move(appName), std::move(appDesc), ifDebug,
                           AdvertManager::ADTYPE_BANNER, AdvertManager::ADSOURCE_ADMOB, TAG, TEST_UNIT_ID) {}

AdvertAdmobBannerController::~AdvertAdmobBannerController() {
    // bannerView() gives out the shared pointer, so others may still hold the view; destroy() ends
    // it without waiting for the last owner.
    if (m_BannerAd) m_BannerAd->destroy();
}

bool AdvertAdmobBannerController::load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    // When startLoad() declines, the result is still true, so a caller cannot conclude from it
    // that a new request went out.
    if (!startLoad(std::move(gameObject), listener)) return true;
    const AdSize size = AdSize::Banner;
    // The old view has to be destroyed before m_BannerAd is overwritten, since this class cannot
    // reach it afterwards.
    if (m_BannerAd) m_BannerAd->destroy();
    const std::string unit = ID().value_or(std::string());
    m_BannerAd = std::make_shared<BannerView>(unit, size, AdPosition::Bottom);
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "TARNAdAdmobBannerController show with " + unit);

    // Handlers run on the client's thread and hand their work to the main thread.
    const auto alive = lifetime();
    // The token goes with each post because the controller may be gone by the time the main thread
    // takes up the work, and the inner lambda holds only a raw this.
    m_BannerAd->OnAdLoaded += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleOnAdLoaded(); });
    };
    m_BannerAd->OnAdFailedToLoad += [this, alive](const AdObject&, const AdFailedToLoadEventArgs& args) {
        // The message is copied into the task, as args is a reference that need not outlast the
        // event. The closed and paid handlers copy what they need for the same reason.
        postToMainThread(alive, [this, message = args.message] { HandleOnAdFailedToLoad(message); });
    };
    m_BannerAd->OnAdOpening += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleOnAdOpened(); });
    };
    m_BannerAd->OnAdClosed += [this, alive](const AdObject&, const AdEventArgs& args) {
        postToMainThread(alive, [this, text = args.toString()] { HandleOnAdClosed(text); });
    };
    m_BannerAd->OnAdLeavingApplication += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { HandleOnAdLeavingApplication(); });
    };
    m_BannerAd->OnPaidEvent += [this, alive](const AdObject&, const AdValueEventArgs& args) {
        postToMainThread(alive, [this, value = args.value] { baseOnPaid(value); });
    };
    // The request goes out after all handlers are attached, so even an immediate answer finds them
    // in place.
    m_BannerAd->loadAd(AdRequest::Builder().build());
    baseOnRequest();
    return true;
}

bool AdvertAdmobBannerController::show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) {
    // The base class is asked first and may refuse; the view is then left untouched.
    if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
    if (!m_BannerAd) return false;
    m_BannerAd->show();
    return true;
}

bool AdvertAdmobBannerController::close() {
    AdvertBaseController::close();
    if (!m_BannerAd) return false;
    m_BannerAd->destroy();
    // With the pointer cleared, a second close() or a show() without a new load() returns false
    // instead of using a destroyed view.
    m_BannerAd.reset();
    // A destroyed view raises nothing more, so a load it had pending would never end.
    if (m_state == STATE_LOADING) m_state = STATE_IDLE;
    return true;
}

bool AdvertAdmobBannerController::hide() {
    AdvertBaseController::hide();
    if (!m_BannerAd) return false;
    // The view survives hiding, so a later show() can use it again without another request.
    m_BannerAd->hide();
    return true;
}

void AdvertAdmobBannerController::HandleOnAdLoaded() {
    baseOnLoaded();
}

void AdvertAdmobBannerController::HandleOnAdFailedToLoad(const std::string& message) {
    // A message "No fill" becomes "errcode No fill", and that text goes both to the log and to
    // baseOnError().
    const std::string error = "errcode " + message;
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, TAG, "Banner onAdFailed message " + error);
    baseOnError(error);
}

void AdvertAdmobBannerController::HandleOnAdOpened() {
    baseOnShowed();
}

void AdvertAdmobBannerController::HandleOnAdClosed(const std::string& args) {
    baseOnFinish(args);
}

void AdvertAdmobBannerController::HandleOnAdLeavingApplication() {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG, "Banner HandleOnAdLeavingApplication message");
    // None of the events connected in load() is a click as such, so leaving the application is
    // what gets reported as one.
    baseOnClicked();
}

} // namespace Tarn::advertisement::Admob
