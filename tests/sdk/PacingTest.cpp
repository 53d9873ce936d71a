/*
 * Checks when a level end may show an interstitial, and how the plain ad calls of the manager
 * behave around it. Pacing parameters come from the packaged configuration: a lowest level, an
 * interval counted in level ends, and a cooling time. The interval counter lives in the
 * preferences and the cooling moments in a table on the manager, so both carry over from one call
 * to the next within a test. A table of cases feeds series of level ends through
 * showOrLoadAdvertmentByParam; the single tests after it look at one rule each. Parameters are
 * collected during init, so the configuration has to be in the world before that call.
 */
#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Component.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertListener.h"
#include "tests/sdk/FlowSupport.h"

namespace {

using flowtest::FlowWorld;
using Tarn::TARNManager;
using Tarn::TARNUtil;

const std::string PLACEMENT = "levelend_it";
const std::string UNIT = "unit_it";
// Contains the placement name, so it has to change together with PLACEMENT. The same key names the
// interval in the configuration and the running counter in the preferences.
const std::string COUNTER = "advertparam_levelend_it_levelinterval";

// Puts raw JSON members after the channel. The comma is added only when there is something to add:
// an empty string gives {"appname":"Ghost","channel":"test"}, which still parses.
std::string gbcfgWith(const std::string& params) {
    return R"({"appname":"Ghost","channel":"test")" + (params.empty() ? "" : "," + params) + "}";
}

/// One level end fed to the level-paced show.
struct LevelEnd {
    double secondsBefore; ///< wall-clock time that passes before the call
    int level;
    // Whether the unit is made ready or unready just before the call.
    bool loaded;
    bool shown;       ///< expected result
    int counterAfter; ///< expected interval counter (-1: absent)
};

struct PacingCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* name;
    std::string params;
    // Played in order within one world; a row's expected counter depends on the rows before it.
    std::vector<LevelEnd> ends;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in messages instead
// of the raw bytes of the struct.
void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

class Pacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, FollowsTheLevelIntervalCoolingAndLowestLevel) {
    const auto& c = GetParam();
    FlowWorld world(gbcfgWith(c.params));
    ASSERT_TRUE(TARNManager::init());
    auto& clock = world.headless().clock();
    int call = 0;
    // Wall-clock moment of the previous call, from which the next row's waiting time is measured.
    // The cooling rows need this, because one second decides between 30 and 31.
    int64_t lastCall = clock.localTicks();
    for (const auto& end : c.ends) {
        SCOPED_TRACE("call " + std::to_string(++call));
        // Readiness is set anew for every row, so no row depends on whether an earlier show used
        // up the ad.
        if (end.loaded)
            world.makeReady(UNIT);
        else
            world.makeUnready(UNIT);
        // Exactly this long after the previous call, whatever the frames above took.
        const auto at = lastCall + static_cast<int64_t>(end.secondsBefore * 10'000'000);
        // The clock is only moved forward. If getting the ad ready has already taken it past the
        // target, as can happen with a wait of 0, it stays where it is.
        if (at > clock.localTicks()) clock.setLocalTicks(at);
        lastCall = clock.localTicks();
        EXPECT_EQ(TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, end.level), end.shown);
        EXPECT_EQ(TARNUtil::getPreferenceInt(COUNTER), end.counterAfter);
    }
}

// An end lowers the counter by one, and a show needs it at zero or below and resets it to the
// interval. IntervalThree: absent reads -1, falls to -2, shows and is set to 3; then 2, 1, and 0
// shows again. Without a loaded ad it goes on falling, to -2 and -3. With cooling 30, an end
// exactly 30 seconds after the show is still refused and leaves the counter at 1, so the next end,
// at 31 seconds, brings it to 0 and shows. Ends below the lowest level do not touch it.
INSTANTIATE_TEST_SUITE_P(
    LevelEnds, Pacing,
    ::testing::Values(
        PacingCase{"IntervalThree",
                   R"("advertparam_levelend_it_levelinterval":3)",
                   {{1, 0, true, true, 3},
                    {1, 1, true, false, 2},
                    {1, 2, true, false, 1},
                    {1, 3, true, true, 3},
                    {1, 4, true, false, 2}}},
        PacingCase{"NoParametersShowsAtEveryLoadedEnd", "", {{1, 0, true, true, 0}, {1, 1, true, true, 0}}},
        PacingCase{"NotLoadedKeepsTheCounterFalling",
                   R"("advertparam_levelend_it_levelinterval":2)",
                   {{1, 0, false, false, -2}, {1, 1, false, false, -3}, {1, 2, true, true, 2}}},
        PacingCase{"CoolingBoundaryAtThirtyAndThirtyOneSeconds",
                   R"("advertparam_levelend_it_levelcoolingtime":"30")",
                   {{0, 0, true, true, 0}, {30, 1, true, false, 1}, {1, 2, true, true, 0}}},
        PacingCase{"BelowTheLowestLevelLeavesTheCounterAlone",
                   R"("advertparam_levelend_it_lowerlevel":2,"advertparam_levelend_it_levelinterval":2)",
                   {{1, 0, true, false, -1}, {1, 1, true, false, -1}, {1, 2, true, true, 2}}},
        PacingCase{"ValueThatIsNotAnIntegerReadsZero",
                   R"("advertparam_levelend_it_lowerlevel":2.5,"advertparam_levelend_it_levelinterval":true)",
                   {{1, 0, true, true, 0}}}),
    [](const ::testing::TestParamInfo<PacingCase>& row) { return std::string(row.param.name); });

TEST(PacingDetail, ALevelBelowTheLowestWritesOnlyTheFirstPacingLine) {
    FlowWorld world(gbcfgWith(R"("advertparam_levelend_it_lowerlevel":5)"));
    ASSERT_TRUE(TARNManager::init());
    // Drops what init wrote, because the whole log is compared below.
    world.headless().log().clear();

    // Level 4 is under the lowest level 5, so the call stops after logging its parameters: no load
    // is requested and no further line appears.
    EXPECT_FALSE(TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, 4));
    EXPECT_EQ(world.headless().log().lines(),
              std::vector<std::string>{"TARNMSG TARNManager adver showOrLoadAdvertmentByParam advert param "
                                       "lowerlevel 5 levelinterval 0 level 4 placement levelend_it"});
}

TEST(PacingDetail, ANegativeLevelUsesTheLevelOfTheLastStart) {
    FlowWorld world(gbcfgWith(R"("advertparam_levelend_it_lowerlevel":3)"));
    ASSERT_TRUE(TARNManager::init());
    world.makeReady(UNIT);

    TARNManager::levelStart(nullptr, "2", 2, "0");
    // With -1 the level comes from the last start. That is 2 here, below the lowest level 3, so
    // nothing is shown; after the start of level 3 the same call passes.
    EXPECT_FALSE(TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, -1));
    TARNManager::levelStart(nullptr, "3", 3, "0");
    EXPECT_TRUE(TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, -1));
}

TEST(PacingDetail, CoolingRegistersOnFirstCheckAndRecordsOnlyConfiguredPlacements) {
    FlowWorld world(gbcfgWith(R"("advertparam_levelend_it_levelcoolingtime":10)"));
    ASSERT_TRUE(TARNManager::init());
    auto& log = world.headless().log();

    EXPECT_TRUE(TARNManager::ifAdvertShowCooled(PLACEMENT));
    EXPECT_TRUE(log.contains("ifAdvertShowCooled first check return true levelend_it"));
    // The first check enters the placement with 0, meaning that nothing has been shown yet. That
    // is why it counts as cooled.
    EXPECT_EQ(TARNManager::m_advertCoolingTimeTable->at(PLACEMENT), 0);
    TARNManager::setAdvertShowCoolingTime(PLACEMENT);
    // No frame runs between the two calls, so the manual clock stands still and the recorded
    // moment can be compared for equality.
    EXPECT_EQ(TARNManager::m_advertCoolingTimeTable->at(PLACEMENT), world.engine().nowTicks());

    log.clear();
    EXPECT_TRUE(TARNManager::ifAdvertShowCooled("gethint_rv"));
    TARNManager::setAdvertShowCoolingTime("gethint_rv");
    // Exactly one line, from the check: recording a show for a placement without a cooling time
    // writes neither a log line nor a table entry.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{
                  "TARNMSG TARNManager adver ifAdvertShowCooled not set return true gethint_rv"});
    EXPECT_FALSE(TARNManager::m_advertCoolingTimeTable->contains("gethint_rv"));
}

TEST(PacingDetail, WallClockSetBackDoesNotHoldTheInterstitialBack) {
    FlowWorld world(gbcfgWith(R"("advertparam_levelend_it_levelcoolingtime":30)"));
    ASSERT_TRUE(TARNManager::init());
    auto& clock = world.headless().clock();
    world.makeReady(UNIT);
    // This show starts the 30 seconds of cooling that the rest of the test works with.
    ASSERT_TRUE(TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, 0));

    // The recorded show now lies an hour in the future. Waiting for the clock to catch up would
    // hold ads back for over an hour, so a negative elapsed time counts as cooled.
    clock.setLocalTicks(clock.localTicks() - 3600LL * 10'000'000);
    world.makeReady(UNIT);
    EXPECT_TRUE(TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, 1)) << "cooling counts as over";

    // From the show at the set-back time the cooling holds again, and a jump forward ends it.
    clock.setLocalTicks(clock.localTicks() + 10LL * 10'000'000);
    world.makeReady(UNIT);
    // Ten seconds after the last show is within the cooling time of 30. The refused ad stays
    // ready, so the last call below needs no new makeReady.
    EXPECT_FALSE(TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, 2));
    clock.setLocalTicks(clock.localTicks() + 3600LL * 10'000'000);
    EXPECT_TRUE(TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, 3));
}

TEST(PacingDetail, ParametersAreCollectedOnceAndReadAsDecimalIntegers) {
    // The parameters cover a number, a negative number in a string, a string in exponent form, a
    // name that shares the prefix without the underscore, a string with blanks around it, and a
    // name outside the prefix.
    FlowWorld world(gbcfgWith(
        R"("advertparam_a":7,"advertparam_b":"-12","advertparam_c":"1e3","advertparamx":" 4 ","other":5)"));
    ASSERT_TRUE(TARNManager::init());

    EXPECT_EQ(TARNManager::getAdvertIntParam("advertparam_a"), 7);
    EXPECT_EQ(TARNManager::getAdvertIntParam("advertparam_b"), -12);
    EXPECT_EQ(TARNManager::getAdvertIntParam("advertparamx"), 4);
    // Present in the configuration but without the prefix, so it was not collected and reads 0
    // just like a missing one.
    EXPECT_EQ(TARNManager::getAdvertIntParam("other"), 0);
    EXPECT_EQ(TARNManager::getAdvertIntParam("advertparam_missing"), 0);
    // Cleared right before the read, so the one message counted comes from reading "1e3" and not
    // from collecting the table.
    world.headless().log().clear();
    EXPECT_EQ(TARNManager::getAdvertIntParam("advertparam_c"), 0);
    EXPECT_EQ(world.headless().log().count("is not a decimal integer"), 1u);

    // A configuration applied later in the run leaves the collected table as it was.
    TARNManager::readGbConfig(gbcfgWith(R"("advertparam_a":9)"));
    EXPECT_EQ(TARNManager::getAdvertIntParam("advertparam_a"), 7);
}

// Has to be a component as well as a listener: loadAdvertment is handed only the owning object and
// finds the listener on it.
class RecordingListener : public ghost::Component, public Tarn::advertisement::AdvertListener {
public:
    void onAdLoaded(int32_t type, const std::string& position) override {
        loaded.push_back(std::to_string(type) + " " + position);
    }
    std::vector<std::string> loaded;
};

TEST(AdFacade, PlainOperationsFindThePlacementAndTheOwnersListener) {
    FlowWorld world(gbcfgWith(""));
    ASSERT_TRUE(TARNManager::init());
    auto& log = world.headless().log();

    EXPECT_FALSE(TARNManager::isLoadAdvertment("nowhere"));
    EXPECT_TRUE(log.contains("TARNMSG TARNManager adver can not find placement name nowhere"));
    EXPECT_FALSE(TARNManager::showAdvertment(std::nullopt, nullptr));
    EXPECT_TRUE(log.contains("TARNMSG TARNManager adver can not find placement name "));

    // Hiding answers false even for a known placement. The logged type shows that the placement
    // was found all the same.
    EXPECT_FALSE(TARNManager::hideAdvertment(PLACEMENT));
    EXPECT_TRUE(log.contains("TARNMSG TARNManager adver hide placement Type 3"));

    auto& owner = world.engine().createObject("owner");
    auto& listener = owner.addComponent<RecordingListener>();
    EXPECT_TRUE(TARNManager::loadAdvertment(PLACEMENT, owner.ref()));
    // Finishes the load requested above, and that is the moment the owner's listener is called.
    world.makeReady(UNIT);
    EXPECT_EQ(listener.loaded, std::vector<std::string>{"3 levelend_it"});
    EXPECT_TRUE(TARNManager::isLoadAdvertment(PLACEMENT));
    EXPECT_TRUE(log.contains("TARNMSG TARNManager adver isLoadAdvertment placement levelend_it return True"));
}

TEST(AdFacade, ShowOrLoadReportsWhichItDidAndLoadIfNotLeavesALoadedAdAlone) {
    FlowWorld world(gbcfgWith(""));
    ASSERT_TRUE(TARNManager::init());

    EXPECT_FALSE(TARNManager::showOrLoadAdvertment(PLACEMENT, nullptr));
    world.makeReady(UNIT);
    // Answers true because an ad is already there. It must not add an ADSHOW event, which the
    // two-entry list at the end confirms.
    EXPECT_TRUE(TARNManager::loadAdvertmentIfNot(PLACEMENT, nullptr));
    EXPECT_TRUE(TARNManager::showOrLoadAdvertment(PLACEMENT, nullptr));
    const auto events = world.bridge->eventNames();
    std::vector<std::string> facade;
    // Keeps only the events of showOrLoadAdvertment, so the ad layer's own events cannot disturb
    // the comparison.
    for (const auto& e : events)
        if (e.rfind("ADSHOW_", 0) == 0) facade.push_back(e);
    EXPECT_EQ(facade, (std::vector<std::string>{"ADSHOW_levelend_it_load", "ADSHOW_levelend_it_show"}));
}

TEST(AdFacade, CallsBeforeStartUpAnswerFalseWithOneErrorLineEach) {
    FlowWorld world(gbcfgWith(""));
    // The world exists but init is left out on purpose. The lambdas need no capture, as PLACEMENT
    // has namespace scope.
    const std::array<std::function<bool()>, 8> calls{{
        [] { return TARNManager::isLoadAdvertment(PLACEMENT); },
        [] { return TARNManager::loadAdvertment(PLACEMENT, nullptr); },
        [] { return TARNManager::showAdvertment(PLACEMENT, nullptr); },
        [] { return TARNManager::closeAdvertment(PLACEMENT); },
        [] { return TARNManager::hideAdvertment(PLACEMENT); },
        [] { return TARNManager::showOrLoadAdvertment(PLACEMENT, nullptr); },
        [] { return TARNManager::loadAdvertmentIfNot(PLACEMENT, nullptr); },
        [] { return TARNManager::showOrLoadAdvertmentByParam(PLACEMENT, nullptr, 3); },
    }};
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("operation " + std::to_string(i));
        // Emptied for each operation, so its error line is counted on its own.
        world.headless().log().clear();
        EXPECT_FALSE(calls[i]());
        size_t errors = 0;
        for (const auto& e : world.headless().log().entries())
            errors += e.severity == ghost::Severity::Error;
        EXPECT_EQ(errors, 1u);
    }
    // The refused level end must not have touched the interval counter either, which therefore
    // still reads as absent.
    EXPECT_EQ(TARNUtil::getPreferenceInt(COUNTER), -1);
    EXPECT_TRUE(world.bridge->eventNames().empty());
}

TEST(AdFacade, CallbackParametersCarryAPlacementAndANumber) {
    FlowWorld world(gbcfgWith(""));
    struct Row {
        const char* param;
        const char* placement;
        int number;
    };
    // The number is the part between the first and the second bar: "levelend_it|-3|extra" gives -3
    // and ignores the rest. A missing part or one that is not a number gives 0, while the
    // placement is still returned.
    const std::array<Row, 4> rows{{
        {"gethint_rv|1", "gethint_rv", 1},
        {"levelend_it|-3|extra", "levelend_it", -3},
        {"gethint_rv", "gethint_rv", 0},
        {"gethint_rv|x", "gethint_rv", 0},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.param);
        std::string placement;
        // The number is the return value and the placement is written to the second argument.
        EXPECT_EQ(TARNManager::parseAdvertParam(row.param, placement), row.number);
        EXPECT_EQ(placement, row.placement);
        EXPECT_EQ(TARNManager::getPlacementByCallbackParam(std::string(row.param)), row.placement);
    }
    EXPECT_EQ(TARNManager::getPlacementByCallbackParam(std::nullopt), std::nullopt);
}

} // namespace
