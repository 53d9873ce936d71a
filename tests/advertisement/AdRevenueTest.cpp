/*
 * Checks how a paid impression travels from a network's sandbox to the observers, the inspector
 * and, when the configuration asks for it, an "ad_revenue" analytics event. The fixture gives
 * every sandbox a fixed seed and fixed delays, then loads and shows one placement twice while
 * stepping the engine. One test pins the exact amounts and runs each case twice to prove that they
 * repeat; the other leaves the key out and expects the amounts to arrive without any event.
 */
#include <array>

#include "sdk/TARNManager.h"
#include "sdk/advertisement/AdvertObserver.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::AdPaidEvent;

class PaidObserver : public Tarn::advertisement::AdvertObserver {
public:
    void onAdPaid(const AdPaidEvent& p) override { micros.push_back(p.valueMicros); }
    std::vector<int64_t> micros;
};

/// Each network's sandbox prices its shown ads from the seeded random; the SDK turns each
/// paid event into an "ad_revenue" event when the global configuration asks for it.
class AdRevenueTest : public AdTest {
protected:
    // Equal minimum and maximum latency leave the seed as the only source of variation here. The
    // delays fit the waits in showTwice(): a fill takes 0.2 against settle(1.0), a show 0.5
    // against settle(1.5).
    void useSeededSandbox() {
        networks::SandboxSettings s;
        for (const char* n : {"admob", "topon", "unityads"}) {
            s[n].seed = 21;
            s[n].minLatency = s[n].maxLatency = 0.2;
            s[n].showDuration = 0.5;
        }
        s["topon"].ecpm["t-priced"] = 25.0;
        s["unityads"].units = {"u-inter"};
        networks::useSandbox(s);
    }
    // Counts a second as 60 steps, so settle(1.5) makes 90. Each step first waits for the AdMob
    // and TopOn threads, so what they have raised is ready for that frame and does not slip to a
    // later one by chance.
    void settle(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            admob::script::waitForDelivery();
            topon::script::waitForDelivery();
            headless().step();
        }
    }
    std::vector<std::string> revenueEvents() const {
        std::vector<std::string> out;
        // rfind with position 0 matches at the start of the line only, so an event that merely
        // mentions the name further on is left out.
        for (const auto& e : analytics())
            if (e.rfind("ad_revenue ", 0) == 0) out.push_back(e);
        return out;
    }
    /// Loads the one placement, shows it twice (each show after a fresh fill) and returns
    /// the revenue events.
    std::vector<std::string> showTwice(const std::string& type, const Json& entry) {
        auto& m = manager(config(Json::array({place("p", type, "Priority", Json::array({entry}))})));
        AdvertPlacement& p = *m.getPlacement(std::string("p"));
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(p.load({}, nullptr));
            settle(1.0);
            EXPECT_TRUE(p.show({}, nullptr));
            settle(1.5);
        }
        return revenueEvents();
    }
};

TEST_F(AdRevenueTest, EachNetworksPaidEventsRepeatUnderASeedAndCarryTheirPairs) {
    struct Row {
        const char* name;
        const char* type;
        Json entry;
        std::vector<std::string> events;
    };
    const auto event = [](const char* micros, const char* network, const char* unit, const char* type) {
        return std::string("ad_revenue reporter,unity|value_micros,") + micros +
               "|currency,USD|precision,estimated|network," + network + "|unit," + unit +
               "|placement,p|ad_type," + type;
    };
    // The amounts follow from seed 21 and the order of the draws, so a change to either needs new
    // values. The TopOn pair can be checked by hand: an eCPM of 25.0 is 0.025 an impression, or
    // 25,000 micros, and both 22265 and 20842 lie within a fifth of it.
    const std::vector<Row> rows{
        {"AdMob interstitial",
         "Interstitial",
         unit("Admob", "a-inter", 3600, 1),
         {event("6669", "Admob", "a-inter", "Interstitial"),
          event("7415", "Admob", "a-inter", "Interstitial")}},
        {"TopOn rewarded, priced",
         "RewardVideo",
         unit("TopOn", "t-priced", 3600, 1),
         {event("22265", "TopOn", "t-priced", "RewardVideo"),
          event("20842", "TopOn", "t-priced", "RewardVideo")}},
        {"Unity interstitial",
         "Interstitial",
         unit("Unity", "u-inter"),
         {event("6234", "Unity", "u-inter", "Interstitial"),
          event("5836", "Unity", "u-inter", "Interstitial")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> runs[2];
        // Each run restarts the process and applies the seed again. Without that the second run
        // would go on from where the first left the random sequence.
        for (auto& run : runs) {
            restart();
            useSeededSandbox();
            Tarn::TARNManager::m_gbcfgJson = Json{{"report_ad_revenue", true}};
            run = showTwice(row.type, row.entry);
        }
        EXPECT_EQ(runs[0], row.events);
        EXPECT_EQ(runs[1], runs[0]) << "the same seed, the same values";
    }
}

TEST_F(AdRevenueTest, WithoutTheKeyThePaidEventsReachTheObserverAndTheInspectorButNoEventIsSent) {
    useSeededSandbox();
    PaidObserver observer;
    AdvertManager::addObserver(&observer);
    const auto events = showTwice("RewardVideo", unit("TopOn", "t-priced", 3600, 1));
    EXPECT_TRUE(events.empty());
    // An ASSERT, because the lines below index the first two amounts.
    ASSERT_EQ(observer.micros.size(), 2u);
    const auto inspection = AdvertManager::inspect();
    EXPECT_EQ(inspection.placements[0].controllers[0].paidEvents, 2);
    EXPECT_EQ(inspection.placements[0].revenueMicros, observer.micros[0] + observer.micros[1]);
    for (const int64_t micros : observer.micros) {
        // An eCPM of 25 is 25,000 micros an impression, within a fifth either way.
        EXPECT_GE(micros, 20'000);
        EXPECT_LE(micros, 30'000);
    }
    AdvertManager::removeObserver(&observer);
}

} // namespace
} // namespace ghost::adtest
