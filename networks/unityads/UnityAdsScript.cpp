/*
 * Lets a test play the Unity Ads network by hand. The driver does nothing, but the API still keeps
 * its state, so show uses up readiness and the latest banner callbacks are stored for the
 * functions here. Listener notices and banner callbacks pass through the frame loop, so a test
 * must let a frame run before it checks the result.
 */
#include "networks/unityads/UnityAdsScript.h"

#include "networks/unityads/UnityAdsClient.h"

namespace ghost::unityads {

namespace detail {
namespace {

/// Nothing happens by itself: a test raises every notice (script functions below).
class UnityAdsScript final : public UnityAdsDriver {
public:
    void startUp() override {}
    void askedAbout(const std::string&) override {}
    void show(const std::string&, bool) override {}
    void loadBanner(const std::string&, BannerLoadOptions) override {}
    void showBanner(const std::string&, BannerOptions) override {}
    void hideBanner(bool) override {}
};

// Returns a copy, so the callback can be queued and run without the lock.
BannerLoadOptions loadOptions() {
    std::lock_guard lock(state().mutex);
    return state().loadOptions;
}

BannerOptions showOptions() {
    std::lock_guard lock(state().mutex);
    return state().showOptions;
}

} // namespace

std::shared_ptr<UnityAdsDriver> makeScript() {
    return std::make_shared<UnityAdsScript>();
}

} // namespace detail

namespace script {

using namespace detail;

// Changes only the answer of isReady and gives no notice; raiseReady does both.
void setReady(const std::string& unitId, bool ready) {
    std::lock_guard lock(state().mutex);
    if (ready)
        state().ready.insert(unitId);
    else
        state().ready.erase(unitId);
}

void raise(std::function<void(IUnityAdsListener&)> notice) {
    queueNotice(std::move(notice));
}

void raiseReady(const std::string& unitId) {
    toFrameLoop([unitId] {
        // Set in the same frame as the notice and just before it, so a listener that calls isReady
        // or show from the notice finds the unit ready.
        setReady(unitId, true);
        notifyListeners([unitId](IUnityAdsListener& l) { l.onUnityAdsReady(unitId); });
    });
}
void raiseError(const std::string& message) {
    queueNotice([message](IUnityAdsListener& l) { l.onUnityAdsDidError(message); });
}
void raiseStart(const std::string& unitId) {
    queueNotice([unitId](IUnityAdsListener& l) { l.onUnityAdsDidStart(unitId); });
}
// Gives the notice only; the unit does not become ready again until a test says so.
void raiseFinish(const std::string& unitId, ShowResult result) {
    queueNotice([unitId, result](IUnityAdsListener& l) { l.onUnityAdsDidFinish(unitId, result); });
}

void bannerLoaded() {
    // The callback is picked now, not at delivery, so a load made before the next frame does not
    // change which one runs. An empty callback queues nothing.
    if (auto cb = loadOptions().loadCallback) toFrameLoop(cb);
}
void bannerLoadFailed(const std::string& message) {
    if (auto cb = loadOptions().errorCallback) toFrameLoop([cb, message] { cb(message); });
}
void bannerShown() {
    if (auto cb = showOptions().showCallback) toFrameLoop(cb);
}
void bannerHidden() {
    if (auto cb = showOptions().hideCallback) toFrameLoop(cb);
}
void bannerClicked() {
    if (auto cb = showOptions().clickCallback) toFrameLoop(cb);
}
void bannerPaid(const networks::AdValue& value) {
    if (auto cb = showOptions().paidCallback) toFrameLoop([cb, value] { cb(value); });
}

} // namespace script

} // namespace ghost::unityads
