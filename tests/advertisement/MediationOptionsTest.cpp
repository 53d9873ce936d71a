/*
 * Checks the delay before a failed load is tried again, the reading of a placement's optional
 * retry and cap keys, and both features on a live placement. The fixture plays the TopOn client:
 * it raises a notice, delivers it, and then reads load counts, log lines and the manager's
 * inspection. Time moves only when a test advances the headless clock, so waits are exact. Process
 * state can be reset while the data folder stays, which separates session caps from day caps.
 */
#include <array>
#include <cmath>

#include "engine/ProcessState.h"
#include "sdk/advertisement/MediationOptions.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::MediationOptions;
using Tarn::advertisement::PlacementOptions;
using namespace ghost::topon;

// The delay is 2 to the power of the failures, held at 64 seconds, then shortened by up to a fifth
// as the jitter goes from 0 to 1. One failure with jitter 1 gives 2 * 0.8 = 1.6; six with jitter
// 0.5 give 64 * 0.9 = 57.6; jitter 2 counts as 1, so 64 * 0.8 = 51.2.
TEST(RetryDelayTest, DoublesUpToSixtyFourSecondsAndTheJitterOnlyShortens) {
    struct Row {
        int failures;
        double jitter;
        double seconds;
    };
    const std::array<Row, 9> rows{{
        {1, 0.0, 2.0},
        {2, 0.0, 4.0},
        {3, 0.0, 8.0},
        {6, 0.0, 64.0},
        {7, 0.0, 64.0},
        {40, 0.0, 64.0},
        {1, 1.0, 1.6},
        {6, 0.5, 57.6},
        {6, 2.0, 51.2}, // a jitter outside [0, 1] is held to it
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.failures) + " failures, jitter " + std::to_string(row.jitter));
        EXPECT_NEAR(MediationOptions::retryDelay(row.failures, row.jitter), row.seconds, 1e-9);
    }
}

TEST(PlacementOptionsTest, ReadsTheOptInKeysAndNamesEachBadValue) {
    struct Row {
        const char* name;
        Json place;
        bool retry;
        int32_t session; // -1: no cap
        int32_t day;
        std::vector<std::string> problems;
    };
    // A bad value costs just its own setting: with session -1 and day 3 the session cap is dropped
    // with one problem, and the day cap of 3 stays. Zero is a valid cap, distinct from no cap.
    const std::vector<Row> rows{
        {"none", Json{{"name", "p"}}, false, -1, -1, {}},
        {"retry", Json{{"retry", true}}, true, -1, -1, {}},
        {"retry off", Json{{"retry", false}}, false, -1, -1, {}},
        {"retry text", Json{{"retry", "yes"}}, false, -1, -1, {"retry is not true or false, no retry"}},
        {"caps", Json{{"caps", {{"session", 2}, {"day", 5}}}}, false, 2, 5, {}},
        {"zero cap", Json{{"caps", {{"day", 0}}}}, false, -1, 0, {}},
        {"negative cap",
         Json{{"caps", {{"session", -1}, {"day", 3}}}},
         false,
         -1,
         3,
         {"caps.session is not a whole number from 0, no cap"}},
        {"cap text",
         Json{{"caps", {{"day", "3"}}}},
         false,
         -1,
         -1,
         {"caps.day is not a whole number from 0, no cap"}},
        {"caps not object", Json{{"caps", 3}}, false, -1, -1, {"caps is not an object, no cap"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> problems;
        const auto options = PlacementOptions::read(row.place, problems);
        EXPECT_EQ(options.retry, row.retry);
        // -1 can stand for "no cap" in the table because a negative cap is refused on reading and
        // so cannot be a real result.
        EXPECT_EQ(options.capSession.value_or(-1), row.session);
        EXPECT_EQ(options.capDay.value_or(-1), row.day);
        EXPECT_EQ(problems, row.problems);
    }
}

// Drives one interstitial placement with a single TopOn unit, so index 0 in the inspection is both
// the placement and the controller under test.
class RetryCapsTest : public AdTest {
protected:
    AdvertPlacement& interstitial(Json extra) {
        Json p = place("levelend_it", "Interstitial", "Priority", Json::array({unit("TopOn", "t1")}));
        // The extra keys are laid over the finished entry, so one with the same name replaces the
        // default value.
        for (auto& [key, value] : extra.items())
            p[key] = value;
        auto& m = manager(config(Json::array({p})));
        return *m.getPlacement(std::string("levelend_it"));
    }
    void fail() {
        topon::script::raiseInterstitial(
            [](ATInterstitialListener& l) { l.onInterstitialLoadFailed("t1", "4001", "No fill"); });
        deliver();
    }
    void fill() {
        // The client's ready flag is set before the loaded notice, so the two agree when the
        // notice is handled.
        topon::script::setAdReady("t1", true);
        topon::script::raiseInterstitial([](ATInterstitialListener& l) { l.onInterstitialLoaded("t1"); });
        deliver();
    }
    // Shown and closed are delivered one after the other, so the ad is finished before the next
    // load.
    void shown() {
        topon::script::raiseInterstitial(
            [](ATInterstitialListener& l) { l.onInterstitialShown("t1", ATCallbackInfo{}); });
        deliver();
        topon::script::raiseInterstitial(
            [](ATInterstitialListener& l) { l.onInterstitialClosed("t1", ATCallbackInfo{}); });
        deliver();
    }
    size_t loads() const { return calls("topon", "loadInterstitialAd"); }
    // Seconds until the next try. The tests read a negative value as no try pending.
    double nextTry() const {
        return AdvertManager::inspect().placements.at(0).controllers.at(0).retryInSeconds;
    }
    size_t linesWith(const std::string& text) {
        size_t n = 0;
        for (const auto& line : log().lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(RetryCapsTest, AFailedLoadIsTriedAgainAfterTheDelayNeverInsideTheFailureItself) {
    AdvertPlacement& p = interstitial(Json{{"retry", true}});
    ASSERT_TRUE(p.load({}, nullptr));
    ASSERT_EQ(loads(), 1u);
    // Each row: one more failure in a row, and the delay before the next try.
    const std::array<double, 7> base{2, 4, 8, 16, 32, 64, 64};
    for (size_t n = 0; n < base.size(); ++n) {
        SCOPED_TRACE("failure " + std::to_string(n + 1));
        fail();
        EXPECT_EQ(loads(), n + 1) << "no load inside the failure callback";
        // The jitter is not known to the test, so the wait is read back and checked against a
        // range: for a base of 8 it lies between 8 * 0.8 and 8, give or take 0.05.
        const double wait = nextTry();
        EXPECT_LE(wait, base[n] + 0.05);
        EXPECT_GE(wait, base[n] * (1.0 - MediationOptions::RETRY_JITTER) - 0.05);
        EXPECT_EQ(AdvertManager::inspect().placements[0].controllers[0].retryFailures,
                  static_cast<int32_t>(n + 1));
        // Stops 0.1 seconds short of the try; the 0.2 seconds added below then pass it by 0.1.
        headless().advance(wait - 0.1);
        EXPECT_EQ(loads(), n + 1) << "not before its time";
        headless().advance(0.2);
        // The first load plus n + 1 retries: after the first failure, where n is 0, that makes 2.
        EXPECT_EQ(loads(), n + 2);
        // The try is under way, so no other is planned until it fails in its turn.
        EXPECT_LT(nextTry(), 0.0);
    }
    // A fill resets the count: the next failure waits the first delay again.
    fill();
    EXPECT_EQ(AdvertManager::inspect().placements[0].controllers[0].retryFailures, 0);
    ASSERT_TRUE(p.load({}, nullptr));
    fail();
    EXPECT_LE(nextTry(), 2.05);
    // Seven failures in the loop and one after the fill, with one line for each planned retry.
    EXPECT_EQ(linesWith("AdvertPlacement retry levelend_it #0 TopOn in "), 8u);
}

TEST_F(RetryCapsTest, AFillBeforeTheTryCancelsItAndWithoutTheKeyNothingIsRetried) {
    {
        AdvertPlacement& p = interstitial(Json{{"retry", true}});
        ASSERT_TRUE(p.load({}, nullptr));
        fail();
        ASSERT_GT(nextTry(), 0.0);
        fill(); // filled by another request meanwhile
        EXPECT_LT(nextTry(), 0.0);
        // Longer than the 64 second maximum, so a try still planned would have run by now.
        headless().advance(70.0);
        EXPECT_EQ(loads(), 1u);
    }
    restart();
    AdvertPlacement& p = interstitial(Json::object());
    ASSERT_TRUE(p.load({}, nullptr));
    fail();
    EXPECT_LT(nextTry(), 0.0);
    headless().advance(70.0);
    EXPECT_EQ(loads(), 1u);
    EXPECT_EQ(linesWith("retry"), 0u);
}

TEST_F(RetryCapsTest, CapsRefuseShowsPerSessionAndPerDayAcrossARestart) {
    struct Row {
        const char* name;
        Json caps;
        int shows;           // shows before the restart that go through
        int afterRestart;    // shows after the restart, same day
        int nextDay;         // shows on the next day
        const char* refusal; // the cap named when the first show is refused
    };
    // Session counts go with the process, day counts stay in the data folder. In "both", the
    // session cap stops the first run after 2 shows; the restart clears that count, but the day
    // has 1 show left of 3; the next day allows 2 again.
    const std::array<Row, 4> rows{{
        {"session cap", Json{{"session", 2}}, 2, 2, 2, "session cap 2 of 2"},
        {"day cap", Json{{"day", 3}}, 3, 0, 3, "day cap 3 of 3"},
        {"both", Json{{"session", 2}, {"day", 3}}, 2, 1, 2, "session cap 2 of 2"},
        {"zero", Json{{"day", 0}}, 0, 0, 0, "day cap 0 of 0"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Day counts outlive a process reset, so a row needs a full restart to be free of the
        // counts of the row before.
        restart();
        const Json extra{{"caps", row.caps}};
        // Shows until one is refused, at most 10.
        auto showsUntilRefused = [&] {
            // Looked up on each call, because the manager is built anew between the calls.
            AdvertPlacement& p = *AdvertManager::Instance()->getPlacement(std::string("levelend_it"));
            int n = 0;
            for (; n < 10; ++n) {
                EXPECT_TRUE(p.load({}, nullptr));
                fill();
                // Leaves before n is raised, so n counts the shows that went through. The limit of
                // 10 ends the loop should no cap refuse.
                if (!p.show({}, nullptr)) break;
                shown();
            }
            return n;
        };
        interstitial(extra);
        int n = showsUntilRefused();
        EXPECT_EQ(n, row.shows);
        EXPECT_EQ(AdvertManager::inspect().placements[0].capHeld, row.refusal);
        // The loop ends at the first refusal, so exactly one line is expected.
        EXPECT_EQ(linesWith(std::string("AdvertPlacement show levelend_it refused: ") + row.refusal), 1u);
        // A restart of the game: the process state goes, the data folder stays.
        testing::resetProcessState();
        networks::useScript();
        interstitial(extra);
        n = showsUntilRefused();
        EXPECT_EQ(n, row.afterRestart);
        // The next day.
        headless().clock().setLocalTicks(headless().clock().localTicks() +
                                         86'400 * DateTime::TICKS_PER_SECOND);
        // The clock was moved on by a day first, so the new process starts on the next date.
        testing::resetProcessState();
        networks::useScript();
        interstitial(extra);
        n = showsUntilRefused();
        EXPECT_EQ(n, row.nextDay);
    }
}

} // namespace
} // namespace ghost::adtest
