/*
 * Drives start-up through TARNManager::init() and checks which configuration copy it applies, what
 * it logs and how it counts launches. Apart from the tests without an engine, a test builds a
 * FlowWorld around a packaged configuration text (or none), may seed the preferences, calls init()
 * and then reads TARNManager's static members, the launch counter and the headless log. Seeding
 * has to happen between building the world and calling init(), because init() is what reads the
 * preferences. The log collects everything since the last clear(), so tests that look at one call
 * clear it first.
 */
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNReport.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/sdk/FlowSupport.h"

namespace {

using flowtest::FlowWorld;
using Tarn::TARNManager;
using Tarn::TARNUtil;

// The stored and packaged texts carry different appname values, so m_appname after init() tells
// which copy was applied; the channel letters decide the comparison between them.
const std::string PACKAGED_A =
    R"({"appname":"Packaged","appdesc":"from assets","channel":"A","debug":false})";
const std::string PACKAGED_B = R"({"appname":"Packaged","appdesc":"from assets","channel":"B"})";
const std::string STORED_A = R"({"appname":"Stored","appdesc":"from service","channel":"A","extra":1})";
// A channel key that is missing and one that holds an empty text are separate inputs, though
// start-up treats neither as a match.
const std::string STORED_NO_CHANNEL = R"({"appname":"Stored"})";
const std::string STORED_EMPTY_CHANNEL = R"({"appname":"Stored","channel":""})";
const std::string PACKAGED_EMPTY_CHANNEL = R"({"appname":"Packaged","channel":""})";

// With no engine there is no engine log, so the message is expected on stderr, and it is compared
// whole so that any further output fails the test.
TEST(Startup, InitBeforeAnyEngineSaysWhatToConstructAndStartsNothing) {
    // An engine left alive by an earlier test would make init() take the normal path, so the test
    // stops here in that case.
    ASSERT_EQ(ghost::Engine::currentOrNull(), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(TARNManager::init());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "TARNManager init: no engine exists yet: construct a ghost::Engine (or, in tests, a "
              "ghost::testing::HeadlessEngine) first; nothing was started\n");
    // The refused call must leave this flag down; otherwise an init() made after an engine exists
    // could be taken for a repeat.
    EXPECT_FALSE(TARNManager::m_ifInit);
    // EXPECT_DEATH runs the statement in a child process and matches its stderr, so the abort does
    // not end the test program.
    EXPECT_DEATH(ghost::Engine::current(), "engine: no engine exists: construct a ghost::Engine");
}

#ifndef NDEBUG
// Each call runs on a thread of its own that the test joins at once, so nothing runs
// beside the engine's thread; the line is what a debug build owes the studio.
TEST(Startup, ACallFromAnotherThreadIsOneLineNamingTheOutermostCall) {
    FlowWorld world(PACKAGED_A);
    // init() comes first because the rows need its results: the last one dereferences m_adManager
    // and the first entry of its placements.
    ASSERT_TRUE(TARNManager::init());
    auto& log = world.headless().log();
    // call is the name the log line must carry, make is the call itself, run once on a foreign
    // thread and once on this one.
    struct Row {
        const char* call;
        std::function<void()> make;
    };
    const std::vector<Row> rows{
        {"TARNManager.levelSuccess",
         [] { TARNManager::levelSuccess({}, std::string("0"), 0, std::nullopt, std::string("0"), true); }},
        {"TARNManager.isLoadAdvertment", [] { TARNManager::isLoadAdvertment(std::string("levelend_it")); }},
        {"TARNReport.reportEvent", [] { Tarn::TARNReport::reportEvent(std::string("off_thread")); }},
        {"AdvertPlacement.isLoaded",
         [] { TARNManager::m_adManager->placements().begin()->second->isLoaded(); }},
    };
    for (const auto& row : rows) {
        log.clear();
        // join() orders the thread's log writes before the reads below, so the log needs no
        // further waiting.
        std::thread(row.make).join();
        // Exactly one line: a call that goes through other checked calls on its way must not add a
        // line for each of them.
        EXPECT_EQ(log.linesContaining("thread other than").size(), 1u) << row.call;
        EXPECT_TRUE(log.contains(std::string("tarn: ") + row.call +
                                 " was called on a thread other than the engine's; the SDK runs on the "
                                 "main thread only (hand the call over with ghost::Engine::post)"))
            << row.call;

        // The same call on the engine's own thread must stay silent, which shows that the line
        // depends on the thread and not on the arguments.
        log.clear();
        row.make();
        EXPECT_FALSE(log.contains("thread other than")) << row.call << " on the engine's thread";
    }
}
#endif

// The engine is built only inside the death test's child process, so no engine exists in this
// process afterwards.
TEST(Startup, AnEngineWithoutAnApplicationIdentifierRefusesInOneLine) {
    EXPECT_DEATH(ghost::Engine{}, "engine: refusing to start: the program has no application identifier; "
                                  "set EngineOptions::app with ghost::ApplicationConfig::forProduct");
}

TEST(Startup, FreshInstallCountsOneLaunchAppliesThePackagedCopyAndRunsOnce) {
    FlowWorld world(PACKAGED_A);
    auto& log = world.headless().log();

    EXPECT_TRUE(TARNManager::init());
    // AppRunCount() without an argument reads the counter; with an argument, as in the counter
    // test below, it stores a value.
    EXPECT_EQ(TARNUtil::AppRunCount(), 1);
    EXPECT_TRUE(log.contains("TARNMSG TARNManager adver TARNManager read localCFG "));
    const auto local = log.linesContaining("read localCFG");
    // The size is asserted before indexing. The first line ends in a blank because nothing is
    // stored, the second shows the packaged text taken in its place.
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[0], "TARNMSG TARNManager adver TARNManager read localCFG ");
    EXPECT_EQ(local[1], "TARNMSG TARNManager adver TARNManager read localCFG null use assets " + PACKAGED_A);
    EXPECT_EQ(TARNManager::m_appname, "Packaged");
    ASSERT_NE(TARNManager::m_adManager, nullptr);
    EXPECT_EQ(TARNManager::m_adManager->AppName(), "Packaged");

    // Clearing here leaves only the second init()'s output, so the exact comparison proves that it
    // logs its entry line and then does nothing more: no second count, no second configuration
    // read.
    log.clear();
    EXPECT_FALSE(TARNManager::init());
    EXPECT_EQ(TARNUtil::AppRunCount(), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"TARNMSG TARNManager adver TARNManager init"});
}

// One start-up situation. An absent stored value writes no preference at all, while an empty
// string writes an empty one; an absent packaged value means the world has no packaged file.
struct CopyCase {
    const char* name;
    std::optional<std::string> stored;
    std::optional<std::string> packaged;
    std::optional<std::string> appliedName; ///< m_appname after init
    const char* errorLine;                  ///< the one error line expected, or null
};

// The stored copy wins only when both channels are present, not empty and equal, or when there is
// no usable packaged copy to compare with. For example, stored channel A against packaged channel
// B gives m_appname "Packaged" and one error line naming both channels.
TEST(Startup, ChoosesBetweenTheStoredAndThePackagedCopy) {
    // The size must match the number of rows: with a larger number the remaining elements would be
    // filled with defaults and run as cases without a name.
    const std::array<CopyCase, 8> cases{{
        {"same channel: stored wins", STORED_A, PACKAGED_A, "Stored", nullptr},
        {"other channel: packaged wins", STORED_A, PACKAGED_B, "Packaged",
         "TARNMSG TARNManager adver Init with diff channel local A assets B"},
        {"stored without channel", STORED_NO_CHANNEL, PACKAGED_B, "Packaged",
         "TARNMSG TARNManager adver Init with diff channel local  assets B"},
        {"empty channels on both sides do not match", STORED_EMPTY_CHANNEL, PACKAGED_EMPTY_CHANNEL,
         "Packaged", "TARNMSG TARNManager adver Init with diff channel local  assets "},
        {"no packaged copy: stored without comparison", STORED_NO_CHANNEL, std::nullopt, "Stored", nullptr},
        {"empty stored copy counts as none", std::string(), PACKAGED_A, "Packaged", nullptr},
        {"stored copy that is not JSON counts as none", std::string("{broken"), PACKAGED_A, "Packaged",
         "TARNMSG TARNManager adver TARNManager stored gbcfg is not a JSON object, ignored"},
        {"packaged copy that is not JSON counts as none", STORED_A, std::string("[1,2]"), "Stored",
         "TARNMSG TARNManager adver TARNManager packaged gbcfg is not a JSON object, ignored"},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row gives each case its own run, so init() returns true again and
        // no copy from the previous row remains.
        FlowWorld world(c.packaged);
        if (c.stored) TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG, *c.stored);

        EXPECT_TRUE(TARNManager::init());
        EXPECT_EQ(TARNManager::m_appname, c.appliedName);
        std::vector<std::string> errors;
        // Only error entries that start with the manager's own prefix are collected, so errors
        // from other parts of the SDK do not disturb the comparison.
        for (const auto& e : world.headless().log().entries())
            if (e.severity == ghost::Severity::Error && e.text.rfind("TARNMSG TARNManager adver", 0) == 0)
                errors.push_back(e.text);
        // The whole list is compared, so a second error line fails a row just as a missing one
        // does.
        if (c.errorLine)
            EXPECT_EQ(errors, std::vector<std::string>{c.errorLine});
        else
            EXPECT_TRUE(errors.empty());
        // The stored copy is never rewritten by start-up.
        EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG), c.stored);
        // Whichever way it went, one line shows the packaged text as it was read.
        auto shown = world.headless().log().linesContaining("read assetsCFG ");
        // The packaged text is logged under one of two markers, depending on whether it was read
        // beside a stored copy or used for lack of one. Both are gathered so that a single check
        // covers either path.
        for (auto& line : world.headless().log().linesContaining("null use assets "))
            shown.push_back(line);
        ASSERT_EQ(shown.size(), 1u);
        // Without a packaged copy the expected ending is just the blank after the marker.
        EXPECT_TRUE(shown[0].ends_with(" " + c.packaged.value_or(""))) << shown[0];
    }
}

// A missing configuration is logged but does not stop start-up: the ad manager exists with empty
// texts instead of absent ones, debug is off and the launch still counts.
TEST(Startup, NoConfigurationAnywhereStillCreatesTheAdManager) {
    FlowWorld world(std::nullopt);

    EXPECT_TRUE(TARNManager::init());
    EXPECT_TRUE(world.headless().log().contains("TARNMSG TARNManager adver Can not find gbcfg.json"));
    ASSERT_NE(TARNManager::m_adManager, nullptr);
    EXPECT_EQ(TARNManager::m_adManager->AppName(), "");
    EXPECT_EQ(TARNManager::m_adManager->AppDesc(), "");
    EXPECT_FALSE(TARNManager::m_adManager->ifDebug());
    EXPECT_EQ(TARNUtil::AppRunCount(), 1);
}

TEST(Startup, TheLaunchCounterGrowsByOnePerRun) {
    struct Row {
        int32_t stored;
        int32_t after;
    };
    // 6 becomes 7. A negative count is treated as zero before the step, so -3 ends at 1 and not at
    // -2. The largest value stays where it is, since adding one would overflow.
    constexpr std::array rows{Row{6, 7}, Row{-3, 1},
                              Row{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        FlowWorld world(PACKAGED_A);
        // Stored before init(), which then adds this launch to it.
        TARNUtil::AppRunCount(row.stored);
        EXPECT_TRUE(TARNManager::init());
        EXPECT_EQ(TARNUtil::AppRunCount(), row.after);
    }
}

} // namespace
