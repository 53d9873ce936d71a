/*
 * Checks what starting and ending a level leaves behind: bridge events, log lines, stored counters
 * and measured durations. A start records the moment and the level, and a later success or failure
 * reads them back to fill in its report. A won level then goes on to the interstitial, while a
 * lost one leaves the ads alone. Each test builds its own FlowWorld with a clock moved by hand, so
 * the expected durations are exact numbers. Tests that check events or logs call init first; the
 * two that only ask for a duration do without it.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "tests/sdk/FlowSupport.h"

namespace {

using flowtest::FlowWorld;
using Tarn::TARNManager;

const std::string GBCFG = R"({"appname":"Ghost","channel":"test"})";

/// The level and facade events with their parameter strings; the ad layer's own events
/// are left out.
std::vector<std::string> levelEvents(const flowtest::RecordingBridge& bridge) {
    // Keeps the order in which the bridge received the events, because the tests compare whole
    // sequences or look at the last entry.
    std::vector<std::string> out;
    for (const auto& [name, params] : bridge.events()) {
        // Only this event keeps its parameters, since status and duration are checked there. The
        // others are matched by prefix and reduced to their names: "level3_enter" passes as it
        // starts with "level".
        if (name == "um_plus_game_level")
            out.push_back(name + " " + params);
        else if (name.rfind("level", 0) == 0 || name.rfind("iner_", 0) == 0)
            out.push_back(name);
    }
    return out;
}

TEST(LevelLifecycle, WonLevelReportsItsEventsAndShowsTheInterstitial) {
    FlowWorld world(GBCFG);
    ASSERT_TRUE(TARNManager::init());
    world.makeReady("unit_it");

    TARNManager::levelStart(nullptr, "3", 3, "0");
    // 2.5 seconds on the clock must come out as game_duration 2500, in milliseconds.
    world.headless().clock().advance(2.5);
    TARNManager::levelSuccess(nullptr, "3", 3, std::nullopt, "0", true);

    EXPECT_EQ(
        levelEvents(*world.bridge),
        (std::vector<std::string>{
            "um_plus_game_level reporter,unity|game_level,3|game_status,0|game_duration,0|game_user_level,0",
            "level3_enter",
            "um_plus_game_level "
            "reporter,unity|game_level,3|game_status,1|game_duration,2500|game_user_level,0",
            "level3_success", "iner_arrive", "iner_trigger"}));
    EXPECT_TRUE(world.headless().log().contains(
        "TARNMSG TARNManager adver levelsuccess level 3 duration 2500 ifShowAd True"));
}

TEST(LevelLifecycle, WonLevelWithoutAReadyAdAsksForOneAndReportsNoTrigger) {
    FlowWorld world(GBCFG);
    ASSERT_TRUE(TARNManager::init());

    TARNManager::levelStart(nullptr, "0", 0, "0");
    TARNManager::levelSuccess(nullptr, "0", 0, std::nullopt, "0", true);

    const auto events = levelEvents(*world.bridge);
    ASSERT_FALSE(events.empty());
    // Without makeReady the interstitial is still announced as due, but no iner_trigger may follow
    // it.
    EXPECT_EQ(events.back(), "iner_arrive");
}

TEST(LevelLifecycle, LostLevelReportsTheFailureAndLeavesAdsAlone) {
    FlowWorld world(GBCFG);
    ASSERT_TRUE(TARNManager::init());
    world.makeReady("unit_it");

    TARNManager::levelStart(nullptr, "4", 4, "0");
    world.headless().clock().advance(1.0);
    TARNManager::levelFailure(nullptr, "4", 4, std::nullopt, "0", false);

    EXPECT_EQ(
        levelEvents(*world.bridge),
        (std::vector<std::string>{
            "um_plus_game_level reporter,unity|game_level,4|game_status,0|game_duration,0|game_user_level,0",
            "level4_enter",
            "um_plus_game_level "
            "reporter,unity|game_level,4|game_status,-1|game_duration,1000|game_user_level,0",
            "level4_fail"}));
    // -1 stands for a counter that was never written: a lost level does not count towards the
    // interval between ads.
    EXPECT_EQ(Tarn::TARNUtil::getPreferenceInt("advertparam_levelend_it_levelinterval"), -1);
    EXPECT_TRUE(world.headless().log().contains("levelfailure level 4 duration 1000 ifShowAd False"));
}

TEST(LevelLifecycle, AnEndWithoutLevelTakesTheLastStartAndAGivenDurationIsKept) {
    FlowWorld world(GBCFG);
    ASSERT_TRUE(TARNManager::init());

    TARNManager::levelStart(nullptr, "2", 2, "0");
    // The missing level text is filled from the last start, so the event names level 2 and not the
    // number 7. The given duration 123 goes into the log as it is instead of being measured.
    TARNManager::levelFailure(nullptr, std::nullopt, 7, "123", "0", false);
    EXPECT_EQ(levelEvents(*world.bridge).back(), "level2_fail");
    EXPECT_TRUE(world.headless().log().contains("levelfailure level 2 duration 123 ifShowAd False"));

    TARNManager::levelFailure(nullptr, "9", -1, std::nullopt, "0", false);
    // The last event still names level 2, although the call passes the text 9 with the number -1.
    EXPECT_EQ(levelEvents(*world.bridge).back(), "level2_fail");
}

TEST(LevelLifecycle, DurationCountsWholeMillisecondsFromTheLatestStart) {
    FlowWorld world(GBCFG);
    auto& clock = world.headless().clock();
    // A level that was never started has no recorded moment and reads as zero.
    EXPECT_EQ(TARNManager::getLevelDuration("5"), "0");

    TARNManager::levelStart(nullptr, "5", 5, "0");
    clock.advance(10.0);
    // Starting the same level again replaces its start, so the ten seconds before this call must
    // not count.
    TARNManager::levelStart(nullptr, "5", 5, "0");
    clock.setLocalTicks(clock.localTicks() + 19'990); // 1999 microseconds
    EXPECT_EQ(TARNManager::getLevelDuration("5"), "1");
    EXPECT_EQ(TARNManager::getLevelDuration("5"), "1") << "the start stays in the table";
}

TEST(LevelLifecycle, WallClockSetBackNeverMakesADurationNegative) {
    struct Row {
        const char* name;
        int64_t jumpSeconds; ///< the wall clock's jump during the level
        const char* duration;
    };
    // The level really lasts 1.0 + 1.5 = 2.5 seconds. A jump of -1 leaves a wall-clock difference
    // of 1.5 s, still positive, so 1500 is reported; +60 gives 62500. Only -3600 makes the
    // difference negative, and then the time really played, 2500, is used.
    const std::array<Row, 3> rows{{
        {"set back an hour: the time really played", -3600, "2500"},
        {"set back by less than the level took: the wall clock measures", -1, "1500"},
        {"set forward: the wall clock still measures", 60, "62500"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FlowWorld world(GBCFG);
        auto& clock = world.headless().clock();
        TARNManager::levelStart(nullptr, "4", 4, "0");
        clock.advance(1.0);
        // The jump is given in seconds and the clock counts ten million ticks to the second.
        clock.setLocalTicks(clock.localTicks() + row.jumpSeconds * 10'000'000);
        clock.advance(1.5);
        EXPECT_EQ(TARNManager::getLevelDuration("4"), row.duration);
    }
}

TEST(LevelLifecycle, StartAsksForTheInterstitialOnlyWhenItIsNotLoaded) {
    FlowWorld world(GBCFG);
    ASSERT_TRUE(TARNManager::init());
    auto& log = world.headless().log();

    TARNManager::levelStart(nullptr, "1", 1, "0");
    EXPECT_TRUE(log.contains("isLoadAdvertment placement levelend_it return False"));
    world.makeReady("unit_it");
    // Drops the lines of the first start, so the load count below covers the second start alone.
    log.clear();
    TARNManager::levelStart(nullptr, "1", 1, "0");
    EXPECT_TRUE(log.contains("isLoadAdvertment placement levelend_it return True"));
    EXPECT_EQ(log.count(" load called"), 0u);
}

} // namespace
