/*
 * Checks how TARNManager reads its JSON configuration and that nothing it keeps passes from one
 * engine's run to the next. The fixture tests hand texts straight to readGbConfig() and look at
 * the names, the flags, getGBConfigString() and the log; the two reset tests start full runs one
 * after the other with FlowWorld. TARNManager, TARNReport and TARNLocalization are used through
 * static members, so state outlives a single object and the order of the calls in a test matters:
 * what a text leaves unchanged is what an earlier one set.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/TARNLocalization.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNReport.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/sdk/CoreTestSupport.h"
#include "tests/sdk/FlowSupport.h"

using Tarn::OptString;
using Tarn::TARNManager;

namespace {

// Provides an engine with a log but does not call init(), so the only configuration a test sees is
// the one it passes in itself.
class GlobalConfigTest : public ::testing::Test {
protected:
    coretest::CoreEngine core;

    // Counts the error entries since the last clear(). The const_cast only lets a const helper
    // reach log(); nothing is changed through it.
    size_t errorLines() const {
        size_t n = 0;
        for (const auto& e : const_cast<coretest::CoreEngine&>(core).log().entries())
            if (e.severity == ghost::Severity::Error) ++n;
        return n;
    }
};

} // namespace

// What one game (or test) left in the façade must not leak into the next engine's run: its
// start-up reads that run's own file, and a key the file leaves out takes its default, not the
// value an earlier run read.
TEST(GlobalConfigReset, ASecondRunAppliesOnlyItsOwnFileAndAMissingKeyTakesItsDefault) {
    {
        // The inner scope ends the first run before the second world is built, so the two engines
        // do not exist at the same time.
        flowtest::FlowWorld first(R"({"appname":"First","channel":"c1","debug":true,"uselocal":true,)"
                                  R"("base_application_id":"x","advertparam_levelend_it_levelinterval":3})");
        // These assertions show that the first run really took on the values; without them the
        // checks on the second run could pass with nothing there to leak.
        ASSERT_TRUE(TARNManager::init());
        ASSERT_TRUE(TARNManager::ifDebug());
        ASSERT_EQ(TARNManager::getAdvertParamLevelInterval("levelend_it"), 3);
    }
    // Leaves out appname, both flags and base_application_id, and changes the interval from 3 to
    // 5, so a value kept from the first run would be visible in each of them.
    flowtest::FlowWorld second(R"({"channel":"c2","advertparam_levelend_it_levelinterval":5})");
    EXPECT_EQ(TARNManager::getGBConfigString("base_application_id"), std::nullopt)
        << "before its start-up a run has no configuration";
    EXPECT_TRUE(TARNManager::init()) << "the first run's start-up does not count for the second";
    EXPECT_EQ(TARNManager::channel(), "c2");
    EXPECT_EQ(TARNManager::m_appname, std::nullopt);
    EXPECT_FALSE(TARNManager::ifDebug()) << "an absent flag keeps this run's value, not the last run's";
    EXPECT_FALSE(TARNManager::ifLocal());
    ASSERT_NE(TARNManager::m_adManager, nullptr);
    EXPECT_FALSE(TARNManager::m_adManager->ifDebug());
    EXPECT_EQ(TARNManager::getGBConfigString("base_application_id"), std::nullopt);
    EXPECT_EQ(TARNManager::getAdvertParamLevelInterval("levelend_it"), 5) << "the parameters are read again";
}

// Names and flags follow different rules: the names always mirror the latest object, while a flag
// changes only when the object holds a boolean for it. After the second text, which has just a
// channel, appname is absent but debug is still true.
TEST_F(GlobalConfigTest, EachTextReplacesTheNamesButFlagsOnlyWhenPresent) {
    TARNManager::readGbConfig(
        R"({"appname":"Ghost","appdesc":"d","channel":"c1","debug":true,"uselocal":true})");
    EXPECT_EQ(TARNManager::m_appname, "Ghost");
    EXPECT_EQ(TARNManager::m_appdesc, "d");
    EXPECT_EQ(TARNManager::channel(), "c1");
    EXPECT_TRUE(TARNManager::ifDebug());
    EXPECT_TRUE(TARNManager::ifLocal());

    TARNManager::readGbConfig(R"({"channel":"c2"})");
    EXPECT_EQ(TARNManager::m_appname, std::nullopt) << "an absent key clears the earlier name";
    EXPECT_EQ(TARNManager::m_appdesc, std::nullopt);
    EXPECT_EQ(TARNManager::channel(), "c2");
    EXPECT_TRUE(TARNManager::ifDebug()) << "an absent flag keeps the earlier value";
    EXPECT_TRUE(TARNManager::ifLocal());

    // An explicit false does switch the flag off, and the channel set just before is cleared
    // because this text lacks it.
    TARNManager::readGbConfig(R"({"debug":false})");
    EXPECT_FALSE(TARNManager::ifDebug());
    EXPECT_EQ(TARNManager::channel(), std::nullopt);
    EXPECT_TRUE(core.log().contains("TARNMSG TARNManager adver read gbcfg {\"debug\":false}"));
}

// Empty text is not the same as an object without keys: the latter clears the names, whereas here
// names, flags and the document behind getGBConfigString() all stay.
TEST_F(GlobalConfigTest, EmptyOrAbsentTextChangesNothing) {
    TARNManager::readGbConfig(R"({"channel":"c1","debug":true})");
    for (const OptString& text : {OptString(), OptString("")}) {
        core.log().clear();
        TARNManager::readGbConfig(text);
        // The line is written even when there is nothing to read, and ends right after the blank.
        EXPECT_EQ(core.log().lines(), std::vector<std::string>{"TARNMSG TARNManager adver read gbcfg "});
        EXPECT_EQ(TARNManager::channel(), "c1");
        EXPECT_TRUE(TARNManager::ifDebug());
        EXPECT_EQ(TARNManager::getGBConfigString("channel"), "c1");
    }
}

// A refused text has no partial effect: the names and the document behind getGBConfigString()
// remain those of the last object accepted.
TEST_F(GlobalConfigTest, TextThatIsNotAnObjectIsRefusedWithOneErrorLine) {
    TARNManager::readGbConfig(R"({"channel":"c1","appname":"Ghost"})");
    // Covers malformed text as well as valid JSON of another kind, such as 42 or null. The last
    // one is a complete object followed by a stray brace, so the text has to be an object up to
    // its end.
    for (const char* text : {"not json", "{\"channel\":", "[1,2]", "\"text\"", "42", "null", "{\"a\":1}}"}) {
        core.log().clear();
        TARNManager::readGbConfig(std::string(text));
        EXPECT_EQ(errorLines(), 1u) << text;
        EXPECT_EQ(TARNManager::channel(), "c1") << text;
        EXPECT_EQ(TARNManager::m_appname, "Ghost") << text;
        EXPECT_EQ(TARNManager::getGBConfigString("appname"), "Ghost") << text;
    }
}

// A wrong type acts like an absent key, plus a log line: the names become absent and the flags
// keep their values. There is no conversion, so the text "false" does not turn debug off and the
// number 1 does not turn uselocal on.
TEST_F(GlobalConfigTest, ValuesOfAnotherTypeFallBackWithALine) {
    TARNManager::readGbConfig(R"({"debug":true})");
    core.log().clear();
    TARNManager::readGbConfig(R"({"appname":7,"channel":null,"debug":"false","uselocal":1})");
    EXPECT_EQ(TARNManager::m_appname, std::nullopt);
    EXPECT_EQ(TARNManager::channel(), std::nullopt);
    EXPECT_TRUE(TARNManager::ifDebug()) << "a flag that is not a boolean keeps its value";
    EXPECT_FALSE(TARNManager::ifLocal());
    // One line for each of the four values: 7, null, "false" and 1.
    EXPECT_EQ(core.log().count("is not"), 4u);
}

// Texts come back without quotes, anything else as compact JSON, so the number 3 is read as "3".
TEST_F(GlobalConfigTest, ConfigStringGivesTextsAsTheyAreAndOtherValuesAsJson) {
    TARNManager::readGbConfig(
        R"({"base_application_id":"com.example.app","advertparam_levelend_it_levelinterval":3,)"
        R"("flag":true,"nested":{"b":1,"a":[1,"x"]},"empty":""})");
    struct Row {
        const char* key;
        OptString expected;
    };
    // The nested object keeps b before a, the order of the source text. An empty text and a
    // missing key stay distinct: one gives "", the other no value.
    const std::array rows{Row{"base_application_id", "com.example.app"},
                          Row{"advertparam_levelend_it_levelinterval", "3"},
                          Row{"flag", "true"},
                          Row{"nested", R"({"b":1,"a":[1,"x"]})"},
                          Row{"empty", ""},
                          Row{"missing", std::nullopt}};
    for (const auto& row : rows)
        EXPECT_EQ(TARNManager::getGBConfigString(row.key), row.expected) << row.key;
}

TEST_F(GlobalConfigTest, QuitAndRunCountGoToTheBridgeWithoutALogLine) {
    // The recording bridge keeps the calls in order, with their method names and typed arguments.
    auto& bridge = core.recordBridge();
    TARNManager::CallQuit("Adcontrol");
    TARNManager::CallQuit(std::nullopt);
    TARNManager::setAppRunCount(5);

    // Asserted, since the checks below index the three calls.
    ASSERT_EQ(bridge.calls.size(), 3u);
    EXPECT_EQ(bridge.calls[0].method, "Quit");
    EXPECT_EQ(bridge.calls[0].args, ghost::BridgeArgs{std::string("Adcontrol")});
    // An absent argument still takes its place in the call, as a null value, and is neither
    // dropped nor sent as an empty text.
    EXPECT_EQ(bridge.calls[1].args, ghost::BridgeArgs{std::monostate{}});
    EXPECT_EQ(bridge.calls[2].method, "setAppRunCount");
    EXPECT_EQ(bridge.calls[2].args, ghost::BridgeArgs{int32_t{5}});
    EXPECT_FALSE(core.log().contains("TARNMSG"));
}

// The platform handles, the level in play and the loaded texts belong to one run: the next run
// reaches its own bridge under the default class names, counts levels afresh and reads the
// texts in its own language.
TEST(SdkCoreReset, ASecondRunReachesItsOwnBridgeCountsItsOwnLevelsAndSpeaksItsOwnLanguage) {
    // Both runs use the same configuration, so a difference between them cannot come from it.
    const std::string gbcfg = R"({"appname":"Ghost","channel":"test"})";
    {
        flowtest::FlowWorld first(gbcfg);
        ASSERT_TRUE(TARNManager::init());
        // Each step leaves something behind that the second run could pick up: a level in play, an
        // opened bridge handle, another class name and texts loaded in English.
        TARNManager::levelStart(nullptr, "9", 9, "0");
        TARNManager::CallQuit("x");
        Tarn::TARNReport::javaClassName = "test.Other";
        Tarn::TARNReport::reportEvent("e");
        ASSERT_EQ(Tarn::TARNLocalization::getString("appname"), "Ghost");
    }
    // The advert configuration is passed only because the language comes after it in the argument
    // list.
    flowtest::FlowWorld second(gbcfg, std::string(flowtest::TEST_ADCFG),
                               ghost::SystemLanguage::ChineseSimplified);
    TARNManager::CallQuit("y");
    Tarn::TARNReport::reportEvent("f");
    // Without a level of its own, a level end is the level of this run's last start: none yet.
    TARNManager::levelSuccess(nullptr, std::nullopt, -1, std::nullopt, "0", false);

    // One call, and it is "y": the first run's "x" went to the first run's bridge.
    ASSERT_EQ(second.bridge->callsOf("Quit").size(), 1u);
    EXPECT_EQ(second.bridge->callsOf("Quit")[0].args, ghost::BridgeArgs{std::string("y")});
    const auto events = second.bridge->eventNames();
    // Looks for single names instead of comparing the list, so other events of the run do not
    // matter. Finding "f" also shows that the class name "test.Other" was not carried over.
    EXPECT_NE(std::find(events.begin(), events.end(), "f"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "level0_success"), events.end());
    // A level kept from the first run would appear here as 9, since the call above passes -1 and
    // no level of its own.
    EXPECT_EQ(std::find(events.begin(), events.end(), "level9_success"), events.end());
    EXPECT_EQ(Tarn::TARNLocalization::getString("appname"), "小幽灵");
}
