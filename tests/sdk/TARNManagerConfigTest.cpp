#include <array>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "sdk/TARNLocalization.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNReport.h"
#include "tests/sdk/CoreTestSupport.h"

using Tarn::OptString;
using Tarn::TARNManager;

namespace {

class GlobalConfigTest : public ::testing::Test {
protected:
    coretest::CoreEngine core;

    size_t errorLines() const {
        size_t n = 0;
        for (const auto& e : const_cast<coretest::CoreEngine&>(core).log().entries())
            if (e.severity == ghost::Severity::Error) ++n;
        return n;
    }
};

} // namespace

// What one game (or test) left in the façade must not leak into the next engine's run.
TEST(GlobalConfigReset, ANewEngineStartsFromTheInitialState) {
    {
        coretest::CoreEngine first;
        TARNManager::readGbConfig(
            R"({"appname":"Ghost","channel":"c1","debug":true,"uselocal":true,"base_application_id":"x"})");
        ASSERT_TRUE(TARNManager::ifDebug());
    }
    coretest::CoreEngine second;
    EXPECT_EQ(TARNManager::m_appname, "");
    EXPECT_EQ(TARNManager::channel(), "");
    EXPECT_FALSE(TARNManager::ifDebug());
    EXPECT_FALSE(TARNManager::ifLocal());
    EXPECT_FALSE(TARNManager::m_gbcfgJson.has_value());
    EXPECT_EQ(TARNManager::getGBConfigString("base_application_id"), std::nullopt);
}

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

    TARNManager::readGbConfig(R"({"debug":false})");
    EXPECT_FALSE(TARNManager::ifDebug());
    EXPECT_EQ(TARNManager::channel(), std::nullopt);
    EXPECT_TRUE(core.log().contains("TARNMSG TARNManager adver read gbcfg {\"debug\":false}"));
}

TEST_F(GlobalConfigTest, EmptyOrAbsentTextChangesNothing) {
    TARNManager::readGbConfig(R"({"channel":"c1","debug":true})");
    for (const OptString& text : {OptString(), OptString("")}) {
        core.log().clear();
        TARNManager::readGbConfig(text);
        EXPECT_EQ(core.log().lines(), std::vector<std::string>{"TARNMSG TARNManager adver read gbcfg "});
        EXPECT_EQ(TARNManager::channel(), "c1");
        EXPECT_TRUE(TARNManager::ifDebug());
        EXPECT_EQ(TARNManager::getGBConfigString("channel"), "c1");
    }
}

TEST_F(GlobalConfigTest, TextThatIsNotAnObjectIsRefusedWithOneErrorLine) {
    TARNManager::readGbConfig(R"({"channel":"c1","appname":"Ghost"})");
    for (const char* text : {"not json", "{\"channel\":", "[1,2]", "\"text\"", "42", "null", "{\"a\":1}}"}) {
        core.log().clear();
        TARNManager::readGbConfig(std::string(text));
        EXPECT_EQ(errorLines(), 1u) << text;
        EXPECT_EQ(TARNManager::channel(), "c1") << text;
        EXPECT_EQ(TARNManager::m_appname, "Ghost") << text;
        EXPECT_EQ(TARNManager::getGBConfigString("appname"), "Ghost") << text;
    }
}

TEST_F(GlobalConfigTest, ValuesOfAnotherTypeFallBackWithALine) {
    TARNManager::readGbConfig(R"({"debug":true})");
    core.log().clear();
    TARNManager::readGbConfig(R"({"appname":7,"channel":null,"debug":"false","uselocal":1})");
    EXPECT_EQ(TARNManager::m_appname, std::nullopt);
    EXPECT_EQ(TARNManager::channel(), std::nullopt);
    EXPECT_TRUE(TARNManager::ifDebug()) << "a flag that is not a boolean keeps its value";
    EXPECT_FALSE(TARNManager::ifLocal());
    EXPECT_EQ(core.log().count("is not"), 4u);
}

TEST_F(GlobalConfigTest, ConfigStringGivesTextsAsTheyAreAndOtherValuesAsJson) {
    TARNManager::readGbConfig(
        R"({"base_application_id":"com.example.app","advertparam_levelend_it_levelinterval":3,)"
        R"("flag":true,"nested":{"b":1,"a":[1,"x"]},"empty":""})");
    struct Row {
        const char* key;
        OptString expected;
    };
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
    auto& bridge = core.recordBridge();
    TARNManager::CallQuit("Adcontrol");
    TARNManager::CallQuit(std::nullopt);
    TARNManager::setAppRunCount(5);

    ASSERT_EQ(bridge.calls.size(), 3u);
    EXPECT_EQ(bridge.calls[0].method, "Quit");
    EXPECT_EQ(bridge.calls[0].args, ghost::BridgeArgs{std::string("Adcontrol")});
    EXPECT_EQ(bridge.calls[1].args, ghost::BridgeArgs{std::monostate{}});
    EXPECT_EQ(bridge.calls[2].method, "setAppRunCount");
    EXPECT_EQ(bridge.calls[2].args, ghost::BridgeArgs{int32_t{5}});
    EXPECT_FALSE(core.log().contains("TARNMSG"));
}

TEST(SdkCoreReset, ProcessResetReturnsEveryFieldToItsStartValue) {
    {
        coretest::CoreEngine core;
        core.recordBridge();
        TARNManager::readGbConfig(R"({"appname":"Ghost","channel":"c","debug":true,"uselocal":true})");
        TARNManager::CallQuit("x");
        TARNManager::m_levelNum = 9;
        TARNManager::m_advertParam.emplace();
        TARNManager::m_ifInit = true;
        Tarn::TARNReport::javaClassName = "test.Other";
        Tarn::TARNReport::reportEvent("e");
        Tarn::TARNLocalization::getString("appname");
    }
    // CoreEngine's end ran the reset.
    EXPECT_EQ(TARNManager::m_appname, "");
    EXPECT_EQ(TARNManager::m_channel, "");
    EXPECT_FALSE(TARNManager::m_ifDebug);
    EXPECT_FALSE(TARNManager::m_ifLocal);
    EXPECT_FALSE(TARNManager::m_ifInit);
    EXPECT_FALSE(TARNManager::m_gbcfgJson.has_value());
    EXPECT_FALSE(TARNManager::m_advertParam.has_value());
    EXPECT_EQ(TARNManager::m_levelNum, 0);
    EXPECT_EQ(TARNManager::javaClassName, "com.moltrix.pendel.MTXInterfManager");
    EXPECT_EQ(Tarn::TARNReport::javaClassName, "com.moltrix.pendel.MTXInterfManager");
    EXPECT_FALSE(Tarn::TARNLocalization::m_stringData.has_value());
    EXPECT_EQ(Tarn::TARNLocalization::m_currentLanguageIndex, 1);

    // Handles are opened anew: the next engine's bridge receives the calls.
    coretest::CoreEngine core;
    auto& bridge = core.recordBridge();
    TARNManager::CallQuit("y");
    Tarn::TARNReport::reportEvent("f");
    EXPECT_EQ(bridge.calls.size(), 2u);
}
