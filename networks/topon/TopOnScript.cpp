/*
 * Lets a test play the TopOn network by hand: the driver's loads and shows do nothing, and the
 * raise functions pass notices on through notify. Readiness is written straight into the shared
 * state, separately from any notice. Delivery happens on the client's thread, so a test raises,
 * calls waitForDelivery and only then checks what its listener saw.
 */
#include "networks/topon/TopOnScript.h"

#include "networks/topon/TopOnClient.h"

namespace ghost::topon {

namespace detail {
namespace {

/// Nothing happens by itself: a test raises every notice (script functions below).
class TopOnScript final : public TopOnDriver {
public:
    void loadBanner(const std::string&) override {}
    void showBanner(const std::string&) override {}
    void hideBanner(const std::string&) override {}
    void removeBanner(const std::string&) override {}
    void loadFullScreen(FormatKind, const std::string&) override {}
    void showFullScreen(FormatKind, const std::string&) override {}
};

} // namespace

std::shared_ptr<TopOnDriver> makeScript() {
    return std::make_shared<TopOnScript>();
}

} // namespace detail

namespace script {

using namespace detail;

void raiseBanner(std::function<void(ATBannerListener&)> notice) {
    notify<ATBannerListener>(std::move(notice));
}
void raiseInterstitial(std::function<void(ATInterstitialListener&)> notice) {
    notify<ATInterstitialListener>(std::move(notice));
}
void raiseRewardedVideo(std::function<void(ATRewardedVideoListener&)> notice) {
    notify<ATRewardedVideoListener>(std::move(notice));
}

// The state holds several sets of ready units. The call names no format, so the unit goes into or
// out of each set; repeating a call changes nothing.
void setAdReady(const std::string& unitId, bool ready) {
    std::lock_guard lock(state().mutex);
    for (auto& units : state().ready) {
        if (ready)
            units.insert(unitId);
        else
            units.erase(unitId);
    }
}

bool waitForDelivery(std::chrono::milliseconds timeout) {
    return thread().waitIdle(timeout);
}

size_t pendingEvents() {
    return thread().pending();
}

} // namespace script

} // namespace ghost::topon
