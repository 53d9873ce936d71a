/*
 * Drives a placement with a scripted TopOn interstitial and checks what happens to the paid value
 * attached to an impression notice. That value can leave as an analytics event, as a call to a
 * registered observer and as totals in the inspection. Notices raised through the script are
 * passed on by deliver(), so each check comes after it. The placement configuration, the scripts
 * and the expected texts share the unit id t1 and must change together.
 */
#include <array>
#include <thread>

#include "sdk/TARNManager.h"
#include "sdk/advertisement/AdvertObserver.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::AdLoadFailure;
using Tarn::advertisement::AdPaidEvent;
using namespace ghost::topon;

/// Records every observer call with the thread it came on.
class RecordingObserver : public Tarn::advertisement::AdvertObserver {
public:
    // Joining the fields into one string lets a test compare content and order of the calls with a
    // single vector equality.
    void onAdLoadFailed(const AdLoadFailure& f) override {
        calls.push_back("failed " + f.network + " " + f.unit + " " + f.placement + " " + f.code + " " +
                        f.message);
        threads.push_back(std::this_thread::get_id());
    }
    void onAdPaid(const AdPaidEvent& p) override {
        calls.push_back("paid " + std::to_string(p.valueMicros) + " " + p.currency + " " + p.precision + " " +
                        p.network + " " + p.unit + " " + p.placement + " " + p.adType);
        threads.push_back(std::this_thread::get_id());
    }
    // Both lists grow by one entry per callback, so the thread at an index belongs to the call at
    // the same index.
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
};

// The amount is passed as text, so a test can also supply an unusable one such as "-5".
ATCallbackInfo paidInfo(const std::string& micros) {
    return ATCallbackInfo{{{"adunit_id", "t1"},
                           {INFO_VALUE_MICROS, micros},
                           {INFO_CURRENCY, "USD"},
                           {INFO_PRECISION, "estimated"}}};
}

class AdvertObserverTest : public AdTest {
protected:
    // Each call builds a manager from a new configuration, so a test that needs the same placement
    // twice must keep the returned reference, not call again.
    AdvertPlacement& interstitial(Json units = Json::array({unit("TopOn", "t1")})) {
        auto& m = manager(
            config(Json::array({place("levelend_it", "Interstitial", "Priority", std::move(units))})));
        return *m.getPlacement(std::string("levelend_it"));
    }
    // The order matters: the load is requested, the unit is marked ready and reports loaded, and
    // only then can show succeed. The impression raised last carries the amount.
    void loadAndShow(AdvertPlacement& p, const std::string& micros) {
        EXPECT_TRUE(p.load({}, nullptr));
        topon::script::setAdReady("t1", true);
        topon::script::raiseInterstitial([](ATInterstitialListener& l) { l.onInterstitialLoaded("t1"); });
        deliver();
        EXPECT_TRUE(p.show({}, nullptr));
        topon::script::raiseInterstitial(
            [micros](ATInterstitialListener& l) { l.onInterstitialShown("t1", paidInfo(micros)); });
        deliver();
    }
    // The trailing space in the prefix keeps out events whose name merely begins with ad_revenue.
    std::vector<std::string> revenueEvents() const {
        std::vector<std::string> out;
        for (const auto& e : analytics())
            if (e.rfind("ad_revenue ", 0) == 0) out.push_back(e);
        return out;
    }
    RecordingObserver observer;
};

TEST_F(AdvertObserverTest, PaidEventReportsRevenueOnlyWhenTheGlobalConfigurationAsks) {
    struct Row {
        const char* name;
        Json gbcfg; // null: no global configuration applied
        size_t events;
    };
    // Only the JSON boolean true turns the report on; the string "true" counts as off, just like a
    // missing key.
    const std::array<Row, 4> rows{{
        {"no configuration", Json(), 0},
        {"key absent", Json{{"appname", "g"}}, 0},
        {"not a boolean", Json{{"report_ad_revenue", "true"}}, 0},
        {"true", Json{{"report_ad_revenue", true}}, 1},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        if (!row.gbcfg.is_null()) Tarn::TARNManager::m_gbcfgJson = row.gbcfg;
        loadAndShow(interstitial(), "6012");
        const auto events = revenueEvents();
        // This must stop the test on a mismatch, because the next step reads events[0].
        ASSERT_EQ(events.size(), row.events);
        if (row.events == 1) {
            // paidInfo supplies the unit, value, currency and precision; network, placement and ad
            // type are not in it and have to be added on the way.
            EXPECT_EQ(events[0],
                      "ad_revenue reporter,unity|value_micros,6012|currency,USD|precision,estimated|"
                      "network,TopOn|unit,t1|placement,levelend_it|ad_type,Interstitial");
        }
    }
}

TEST_F(AdvertObserverTest, ObserverHearsPaidEventsAndLoadFailuresOnTheMainThread) {
    AdvertManager::addObserver(&observer);
    AdvertManager::addObserver(&observer); // once only
    AdvertPlacement& p = interstitial();
    loadAndShow(p, "6012");
    // An impression notice without a usable value is not a paid event.
    topon::script::raiseInterstitial(
        [](ATInterstitialListener& l) { l.onInterstitialShown("t1", paidInfo("-5")); });
    deliver();
    EXPECT_TRUE(p.load({}, nullptr));
    topon::script::raiseInterstitial(
        [](ATInterstitialListener& l) { l.onInterstitialLoadFailed("t1", "4001", "No fill"); });
    deliver();
    EXPECT_EQ(observer.calls, (std::vector<std::string>{
                                  "paid 6012 USD estimated TopOn t1 levelend_it Interstitial",
                                  "failed TopOn t1 levelend_it 4001 No fill",
                              }));
    for (const auto& id : observer.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // Still 6012 and one paid event: the "-5" impression changed neither the sum nor the count.
    const auto inspection = AdvertManager::inspect();
    ASSERT_EQ(inspection.placements.size(), 1u);
    EXPECT_EQ(inspection.placements[0].revenueMicros, 6012);
    EXPECT_EQ(inspection.placements[0].controllers[0].paidEvents, 1);

    // The fixture owns the observer, so it is unregistered before the fixture goes away. The paid
    // show that follows would otherwise add a third call.
    AdvertManager::removeObserver(&observer);
    loadAndShow(p, "100");
    EXPECT_EQ(observer.calls.size(), 2u);
}

} // namespace
} // namespace ghost::adtest
