#pragma once

#include <memory>
#include <string>

#include "networks/admob/AdTypes.h"
#include "sdk/advertisement/AdvertBaseController.h"

namespace Tarn::advertisement::Admob {

/// What the AdMob interstitial and rewarded-video controllers share: every load makes a new ad
/// object for the unit and wires its events; readiness is the client's answer for that object.
/// The object's events arrive on the client's thread and are handled on the main thread.
class AdvertAdmobFullScreenController : public AdvertBaseController {
public:
    /// The log texts of one member; loadLine is followed by the unit id.
    struct Texts {
        const char* loadLine;
        const char* loaded;
        const char* failedToLoad; ///< followed by the message
        const char* opened;
        const char* closed;
    };

    bool load(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// The base rule, then an ad object exists and the client has it loaded.
    bool Loaded() override;
    bool show(ghost::ObjectRef gameObject, AdvertControllerListener* listener) override;
    /// Leaves the ad object in place.
    bool close() override;

protected:
    /// type: the ad type code; tag: the controller's name and log tag.
    AdvertAdmobFullScreenController(Json cfgObj, OptString appName, OptString appDesc, bool ifDebug,
                                    int32_t type, const char* tag, const char* testUnit, const Texts& texts);

    /// Makes the ad object of the unit (releasing the one before as the network allows), wires
    /// it with wire() and the member's own events, and asks it to load.
    virtual void makeAd(const std::string& unit) = 0;
    virtual bool adLoaded() const = 0;
    virtual void showAd() = 0;

    /// Main thread: wires the events every full-screen ad object raises (loaded, failed to
    /// load, opening, closed); they are handled on the main thread while this controller lives.
    template <class Ad> void wire(Ad& ad);
    void log(int type, const std::string& message) const;

private:
    void handleLoaded();
    void handleFailedToLoad(const std::string& message);
    void handleOpened();
    void handleClosed();

    Texts m_texts;
};

template <class Ad> void AdvertAdmobFullScreenController::wire(Ad& ad) {
    using namespace ghost::admob;
    const auto alive = lifetime();
    ad.OnAdLoaded += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { handleLoaded(); });
    };
    ad.OnAdFailedToLoad += [this, alive](const AdObject&, const AdFailedToLoadEventArgs& args) {
        postToMainThread(alive, [this, message = args.message] { handleFailedToLoad(message); });
    };
    ad.OnAdOpening += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { handleOpened(); });
    };
    ad.OnAdClosed += [this, alive](const AdObject&, const AdEventArgs&) {
        postToMainThread(alive, [this] { handleClosed(); });
    };
    ad.OnPaidEvent += [this, alive](const AdObject&, const AdValueEventArgs& args) {
        postToMainThread(alive, [this, value = args.value] { baseOnPaid(value); });
    };
}

} // namespace Tarn::advertisement::Admob
