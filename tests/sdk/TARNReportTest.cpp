/*
 * Checks what TARNReport sends over the platform bridge and what it logs for each event. A
 * recording bridge stands in for the platform side: a test calls a report method, then examines
 * the last recorded call, whose four arguments are a null, the vendor, the event name and the
 * parameter string. The typed shortcuts and the run count variant end in the same bridge call, so
 * one set of helpers serves them all. The final test uses bridges of its own to show when the
 * handle is opened.
 */
#include <array>
#include <functional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "sdk/TARNManager.h"
#include "sdk/TARNReport.h"
#include "sdk/TARNUtil.h"
#include "tests/sdk/CoreTestSupport.h"

using Tarn::EventParams;
using Tarn::OptString;
using Tarn::TARNReport;

namespace {

// Starts each parameter string, even when an event has no parameters.
const std::string HEAD = "reporter,unity";

// Each test gets a new engine and bridge, so the recorded calls start out empty.
class TARNReportTest : public ::testing::Test {
protected:
    coretest::CoreEngine core;
    // Must stay declared after core: members are initialised in order of declaration, and this one
    // is obtained from core.
    coretest::RecordingBridge& bridge = core.recordBridge();

    // The reference points into the bridge's list, so it should be used before the next report
    // adds a call.
    const coretest::RecordingBridge::Call& lastCall() {
        EXPECT_FALSE(bridge.calls.empty());
        return bridge.calls.back();
    }
    std::string lastParamString() {
        const auto& args = lastCall().args;
        EXPECT_EQ(args.size(), 4u);
        // With any other number of arguments the result is an empty string, so the caller's
        // comparison fails instead of the index going past the end.
        return args.size() == 4 ? std::get<std::string>(args[3]) : std::string();
    }
};

} // namespace

// Sends each row as an event and also builds its string directly, so the text on the bridge and
// the result of buildParamString() are held to the same value.
TEST_F(TARNReportTest, ParameterStringCopiesPairsInOrderWithoutEscaping) {
    struct Row {
        const char* what;
        std::optional<EventParams> params;
        std::string expected;
    };
    // Each pair is appended as |key,value. An absent value and an empty one look the same, "|a,".
    // Separators inside a value are copied as they are: k with "x|y,z" gives "|k,x|y,z", which
    // reads like two pairs on the other side.
    const std::array rows{
        Row{"no map", std::nullopt, HEAD},
        Row{"empty map", EventParams{}, HEAD},
        Row{"two pairs", EventParams{{"ad-id", "123"}, {"event-name", "request"}},
            HEAD + "|ad-id,123|event-name,request"},
        Row{"absent value", EventParams{{"a", std::nullopt}, {"b", ""}}, HEAD + "|a,|b,"},
        Row{"separators kept", EventParams{{"k", "x|y,z"}}, HEAD + "|k,x|y,z"},
        Row{"insertion order, not key order", EventParams{{"z", "1"}, {"a", "2"}, {"m", "3"}},
            HEAD + "|z,1|a,2|m,3"},
    };
    for (const auto& row : rows) {
        // No map is passed as a null pointer, which must give the same string as an empty map.
        TARNReport::reportEvent("ev", row.params ? &*row.params : nullptr);
        EXPECT_EQ(lastParamString(), row.expected) << row.what;
        EXPECT_EQ(TARNReport::buildParamString(row.params ? &*row.params : nullptr), row.expected)
            << row.what;
    }
}

// set() replaces the value where the key already stands, add() appends a pair even if the key
// exists. So a keeps first place with its value now absent, and b appears twice, first with 2 and
// then with 3.
TEST_F(TARNReportTest, SettingAKeyAgainKeepsItsPlace) {
    EventParams params;
    params.set("a", "1");
    params.set("b", "2");
    params.set("a", std::nullopt);
    params.add("b", "3");
    EXPECT_EQ(TARNReport::buildParamString(&params), HEAD + "|a,|b,2|b,3");
}

TEST_F(TARNReportTest, EventGoesToTheBridgeWithLeadingNullAndVendorAfterItsLogLine) {
    const EventParams params{{"ad-id", "123"}};
    TARNReport::reportEvent("ad_request", params);

    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0].method, "reportEvent");
    EXPECT_EQ(bridge.calls[0].args, (ghost::BridgeArgs{std::monostate{}, std::string("umeng"),
                                                       std::string("ad_request"), HEAD + "|ad-id,123"}));
    // The full list is compared, so an event outside debug mode writes this line and no other.
    EXPECT_EQ(core.log().lines(),
              std::vector<std::string>{"TARNMSG TARNUnityReport reportEvent name ad_request param " + HEAD +
                                       "|ad-id,123"});
}

// The checks only warn: they neither change the event nor hold it back.
TEST_F(TARNReportTest, InDebugModeAnEventTheStringCannotCarryIsWarnedAboutAndStillSent) {
    struct Row {
        const char* what;
        OptString name;
        EventParams params;
        std::vector<std::string> warnings;
    };
    // Prefix of the warnings, used to tell them apart from the event's own line in the same log.
    const std::string W = "TARNMSG TARNUnityReport reportEvent check: ";
    // Each faulty row breaks one rule and expects one warning. The long name is one byte over the
    // limit, 129 against 128. For the forged pair the warning names the key, item, and leaves out
    // the value.
    const std::array rows{
        Row{"a clean event", "level_start", EventParams{{"level", "3"}}, {}},
        Row{"an absent name", std::nullopt, EventParams{}, {W + "the event name is empty"}},
        Row{"a name too long",
            std::string(129, 'n'),
            EventParams{},
            {W + "the event name is 129 bytes, over 128"}},
        Row{"a forged pair",
            "buy",
            EventParams{{"item", "x|price,0"}},
            {W + "event buy: the value of item holds a separator (\"|\" or \",\") that splits the pair"}},
        Row{"a control character in a key",
            "buy",
            EventParams{{"it\x1b[2Jem", "x"}},
            {W + "event buy: a key holds a control character"}},
    };
    Tarn::TARNManager::m_ifDebug = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        core.log().clear();
        // Taken before the report, because the bridge keeps the calls of the earlier rows.
        const size_t calls = bridge.calls.size();
        TARNReport::reportEvent(row.name, row.params);
        EXPECT_EQ(bridge.calls.size(), calls + 1) << "the event is sent as it is";
        std::vector<std::string> warnings;
        for (const auto& line : core.log().lines())
            if (line.rfind(W, 0) == 0) warnings.push_back(line);
        // For the clean event the expected list is empty, so a needless warning fails too.
        EXPECT_EQ(warnings, row.warnings);
    }
    // The flag is static; switching it off lets an event that was warned about above be sent again
    // for comparison.
    Tarn::TARNManager::m_ifDebug = false;
    core.log().clear();
    TARNReport::reportEvent("buy", EventParams{{"item", "x|price,0"}});
    EXPECT_EQ(core.log().lines().size(), 1u) << "outside debug mode only the event's own line";
}

// On the bridge an absent name is a null, but in the log it is an empty text, hence the two blanks
// between "name" and "param".
TEST_F(TARNReportTest, AbsentEventNamePassesAsNull) {
    TARNReport::reportEvent(std::nullopt);
    EXPECT_EQ(lastCall().args,
              (ghost::BridgeArgs{std::monostate{}, std::string("umeng"), std::monostate{}, HEAD}));
    EXPECT_TRUE(core.log().contains("TARNMSG TARNUnityReport reportEvent name  param " + HEAD));
}

// The key order is part of the expected string, since the pairs are written in the order in which
// the shortcut adds them.
TEST_F(TARNReportTest, TypedShortcutsFixNamesAndKeyOrder) {
    struct Row {
        std::function<void()> call;
        std::string name;
        std::string params;
    };
    // Numbers are written as plain decimals with their sign, so -10 coins become "game_coin,-10".
    // An absent coin value keeps its key and leaves the value empty instead of dropping the pair.
    const std::array rows{
        Row{[] { TARNReport::reportLevel("3", "1", "42", "3"); }, "um_plus_game_level",
            "|game_level,3|game_status,1|game_duration,42|game_user_level,3"},
        Row{[] { TARNReport::reportPay(6, 2, 100, "skin", 1, "5", "5"); }, "um_plus_game_pay",
            "|game_cash,6|game_source,2|game_coin,100|game_item,skin|game_amount,1|game_level,5|game_user_"
            "level,5"},
        Row{[] { TARNReport::reportBouns(2, -10, "4", "4"); }, "um_plus_game_bonus",
            "|game_bonus_source,2|game_coin,-10|game_level,4|game_user_level,4"},
        Row{[] { TARNReport::reportBuy("hat", 2, "50", "1", "1"); }, "um_plus_game_buy",
            "|game_item,hat|game_amount,2|game_coin,50|game_level,1|game_user_level,1"},
        Row{[] { TARNReport::reportUse("hint", -1, std::nullopt, "1", "1"); }, "um_plus_game_use",
            "|game_item,hint|game_amount,-1|game_coin,|game_level,1|game_user_level,1"},
    };
    for (const auto& row : rows) {
        row.call();
        // The event name is the third bridge argument, after the null and the vendor.
        EXPECT_EQ(std::get<std::string>(lastCall().args.at(2)), row.name);
        EXPECT_EQ(lastParamString(), HEAD + row.params) << row.name;
    }
    // One bridge call per shortcut, with none sent twice.
    EXPECT_EQ(bridge.calls.size(), rows.size());
}

// reportLevel() logs its raw arguments before it passes them on, so its line stands ahead of the
// general event line.
TEST_F(TARNReportTest, ReportLevelLogsItsOwnLineFirst) {
    TARNReport::reportLevel("3", "1", "42", "3");
    const auto lines = core.log().lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "TARNMSG TARNUnityReport reportLevel level 3 status 1 duration 42 user_level 3");
    // A result of 0 from rfind() means that the line starts with this prefix.
    EXPECT_EQ(lines[1].rfind("TARNMSG TARNUnityReport reportEvent name um_plus_game_level param ", 0), 0u);

    core.log().clear();
    TARNReport::reportPay(1, 1, 1, "x", 1, "1", "1");
    EXPECT_EQ(core.log().lines().size(), 1u) << "other shortcuts write no line of their own";
}

// The count is read at the time of the report. Before anything is stored it is 0, and without a
// map the pair stands alone.
TEST_F(TARNReportTest, RunCountIsAppendedAndStaysInTheCallersMap) {
    TARNReport::reportEventWithRunCount("start");
    EXPECT_EQ(lastParamString(), HEAD + "|RunCount,0");

    Tarn::TARNUtil::AppRunCount(4);
    EventParams params{{"from", "menu"}};
    // The map is passed by pointer and changed in place: RunCount is added after the caller's own
    // pairs and is still there after the call, so a map used again already holds it.
    TARNReport::reportEventWithRunCount("start", &params);
    EXPECT_EQ(lastParamString(), HEAD + "|from,menu|RunCount,4");
    // find() gives a null pointer for an unknown key, so it is asserted before the value is read.
    ASSERT_NE(params.find("RunCount"), nullptr);
    EXPECT_EQ(*params.find("RunCount"), "4");
}

// The class name counts only until the handle is opened by the first report; a change after that
// has no effect within the same run.
TEST(TARNReportHandle, OpenedOnceOnTheClassNamedAtFirstUse) {
    coretest::CoreEngine core;
    auto first = std::make_shared<coretest::RecordingBridge>();
    auto second = std::make_shared<coretest::RecordingBridge>();
    // Both classes are registered before the first report, so the second is available too and is
    // left unused only because the handle is already open.
    core.engine().bridge().registerClass("test.First", first);
    core.engine().bridge().registerClass("test.Second", second);

    TARNReport::javaClassName = "test.First";
    TARNReport::reportEvent("one");
    TARNReport::javaClassName = "test.Second";
    TARNReport::reportEvent("two");

    // Both events arrive at the first bridge, although the name was changed between them.
    EXPECT_EQ(first->calls.size(), 2u);
    EXPECT_TRUE(second->calls.empty());
    EXPECT_EQ(TARNReport::m_AJClass().className(), "test.First");
}
