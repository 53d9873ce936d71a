#include <thread>

#include "sdk/advertisement/Admob/AdvertAdmobInterstitialController.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::Admob::AdvertAdmobInterstitialController;
using namespace ghost::topon;

/// Notes the thread of every game callback.
class ThreadCheckingListener : public RecordingListener {
public:
    void onAdShowed(int32_t type, const std::string& position) override {
        threads.push_back(std::this_thread::get_id());
        RecordingListener::onAdShowed(type, position);
    }
    void onAdFinished(int32_t type, const std::string& position) override {
        threads.push_back(std::this_thread::get_id());
        RecordingListener::onAdFinished(type, position);
    }
    std::vector<std::thread::id> threads;
};

using ClientThreadEventsTest = AdTest;

// AdMob and TopOn raise events on their own threads; run under ThreadSanitizer this shows that
// no controller, placement or game listener is touched there while the main thread shows.
TEST_F(ClientThreadEventsTest, EventsRaisedWhileTheMainThreadShowsAreHandledOnTheMainThread) {
    auto& m = manager(config(Json::array(
        {place("p", "Interstitial", "Priority", Json::array({unit("TopOn", "t1"), unit("Admob", "a1")}))})));
    AdvertPlacement& p = *m.getPlacement(std::string("p"));
    ThreadCheckingListener game;
    p.load({}, &game);
    const auto admobAd = dynamic_cast<AdvertAdmobInterstitialController&>(*p.controller(1)).interstitial();
    topon::script::raiseInterstitial([](ATInterstitialListener& l) { l.onInterstitialLoaded("t1"); });
    admob::script::raiseLoaded(admobAd);
    deliver();

    constexpr int ROUNDS = 200;
    for (int i = 0; i < ROUNDS; ++i) {
        topon::script::raiseInterstitial([](ATInterstitialListener& l) {
            l.onInterstitialShown("t1", {});
            l.onInterstitialClosed("t1", {});
        });
        admob::script::raiseOpening(admobAd);
        admob::script::raiseClosed(admobAd);
        p.show({}, &game);
        p.isLoaded();
        if (i % 20 == 0) headless().step(); // some events run between the shows
    }
    deliver();

    const auto count = [&](const std::string& call) {
        return std::count(game.calls.begin(), game.calls.end(), call);
    };
    EXPECT_EQ(count("onAdShowed 3 p"), 2 * ROUNDS);
    EXPECT_EQ(count("onAdFinished 3 p"), 2 * ROUNDS);
    for (const auto& id : game.threads)
        ASSERT_EQ(id, std::this_thread::get_id());
}

} // namespace
} // namespace ghost::adtest
