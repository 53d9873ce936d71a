/*
 * Exercises the static helpers of TARNUtil on a headless engine: log lines, stored preferences,
 * text read from assets, and label texts filled by id. The tests that touch the log, preferences
 * or assets construct a CoreEngine first, since the helpers take no engine argument. Assets come
 * from a temporary directory or, for the fetched case, from a local HTTP server named as the
 * assets directory. Results are read back through the helpers themselves or through the engine's
 * captured log.
 */
#include <array>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/ui/TextLabel.h"
#include "sdk/TARNUtil.h"
#include "tests/LocalHttpServer.h"
#include "tests/sdk/CoreTestSupport.h"

using Tarn::OptString;
using Tarn::TARNUtil;

namespace {

// The options carry the directory's path and not the TempDir itself, so the tests declare the
// TempDir before the engine, which makes it outlive the engine.
ghost::testing::HeadlessOptions optionsWithAssets(const coretest::TempDir& dir,
                                                  ghost::Platform platform = ghost::Platform::Desktop) {
    ghost::testing::HeadlessOptions options;
    options.assetsDir = dir.path();
    options.platform = platform;
    return options;
}

} // namespace

TEST(TARNUtilLog, LineFormAndSeverityFollowTheType) {
    coretest::CoreEngine core;
    struct Row {
        int type;
        ghost::Severity severity;
    };
    // Type 2 gives a warning and 3 an error; 0, 1, 4, 5 and the out-of-range -7 come out as plain
    // messages, so an unknown type still writes its line.
    constexpr std::array rows{Row{0, ghost::Severity::Message}, Row{1, ghost::Severity::Message},
                              Row{2, ghost::Severity::Warning}, Row{3, ghost::Severity::Error},
                              Row{4, ghost::Severity::Message}, Row{5, ghost::Severity::Message},
                              Row{-7, ghost::Severity::Message}};
    for (const auto& row : rows) {
        // One engine serves the whole table, so without this the second row would find two
        // entries.
        core.log().clear();
        TARNUtil::TARNLog(row.type, "TARNManager adver", "TARNManager init");
        const auto entries = core.log().entries();
        // Fatal on purpose, as entries[0] is read next and must exist.
        ASSERT_EQ(entries.size(), 1u) << "type " << row.type;
        EXPECT_EQ(entries[0].severity, row.severity) << "type " << row.type;
        EXPECT_EQ(entries[0].text, "TARNMSG TARNManager adver TARNManager init");
    }
}

TEST(TARNUtilLog, AbsentPartsKeepTheSeparators) {
    coretest::CoreEngine core;
    TARNUtil::TARNLog(1, std::nullopt, "message");
    TARNUtil::TARNLog(1, "tag", std::nullopt);
    // An absent tag leaves its two neighbouring spaces side by side, and an absent message leaves
    // a trailing space.
    EXPECT_EQ(core.log().lines(), (std::vector<std::string>{"TARNMSG  message", "TARNMSG tag "}));
}

TEST(TARNUtilPreferences, AbsentKeysGiveNoValueAndMinusOne) {
    coretest::CoreEngine core;
    EXPECT_EQ(TARNUtil::getPreferenceString("nothing"), std::nullopt);
    // A caller cannot tell an absent key from a stored -1 by this result.
    EXPECT_EQ(TARNUtil::getPreferenceInt("nothing"), -1);

    TARNUtil::setPreferenceString("s", "text");
    TARNUtil::setPreferenceInt("i", 42);
    EXPECT_EQ(TARNUtil::getPreferenceString("s"), "text");
    EXPECT_EQ(TARNUtil::getPreferenceInt("i"), 42);

    // Deleting brings back the absent state, which reads as no value and not as an empty string.
    TARNUtil::delPreference("s");
    EXPECT_EQ(TARNUtil::getPreferenceString("s"), std::nullopt);
}

TEST(TARNUtilPreferences, LaunchCounterReadsAbsentAndNegativeAsZero) {
    struct Row {
        std::optional<int32_t> stored;
        int32_t reads;
    };
    constexpr std::array rows{Row{std::nullopt, 0}, Row{7, 7}, Row{-3, 0}, Row{0, 0}};
    for (const auto& row : rows) {
        coretest::CoreEngine core;
        // With an argument AppRunCount stores the count, without one it reads it.
        if (row.stored) TARNUtil::AppRunCount(*row.stored);
        EXPECT_EQ(TARNUtil::AppRunCount(), row.reads);
        if (row.stored) {
            // The raw key shows that the floor is applied on reading: after storing -3 the counter
            // reads 0 while the key still holds -3.
            EXPECT_EQ(TARNUtil::getPreferenceInt("appruncount"), *row.stored) << "stored unchanged";
        }
    }
}

TEST(TARNUtilStrings, NullOrEmpty) {
    EXPECT_TRUE(TARNUtil::isNullorEmptyString(std::nullopt));
    EXPECT_TRUE(TARNUtil::isNullorEmptyString(std::string()));
    // A single space counts as text, so nothing is trimmed before the test.
    EXPECT_FALSE(TARNUtil::isNullorEmptyString(std::string(" ")));
}

TEST(TARNUtilAssets, MissingOrEmptyResourceGivesNoValueAndOneErrorLine) {
    coretest::TempDir dir;
    dir.write("localizations/empty.txt", "");
    dir.write("localizations/full.txt", "a|b|c\n");
    coretest::CoreEngine core(optionsWithAssets(dir));

    // This path has no extension and finds full.txt, while the streaming reads below name the file
    // in full. The trailing newline is part of the result.
    EXPECT_EQ(TARNUtil::getStringFromAssets("localizations/full"), "a|b|c\n");
    for (const std::string path : {"localizations/missing", "localizations/empty"}) {
        core.log().clear();
        EXPECT_EQ(TARNUtil::getStringFromAssets(path), std::nullopt);
        const auto entries = core.log().entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].severity, ghost::Severity::Error);
        // The line quotes the path as the caller gave it, with ".*" in place of the extension.
        EXPECT_EQ(entries[0].text, "TARNMSG TARNUtil Read Local Config file failed, confirm Resources/" +
                                       path + ".* is exist.");
    }
}

TEST(TARNUtilAssets, RawAssetIsReadWholeOnEveryPlatformKind) {
    coretest::TempDir dir;
    // Mixes LF, CRLF and multi-byte UTF-8, so newline translation or re-encoding would break the
    // equality below.
    const std::string text = "{\n  \"channel\": \"desktop\",\r\n  \"name\": \"\xE5\xB9\xBD\"\n}\n";
    dir.write("gbcfg.json", text);
    // In a URL "#" would cut the name and "%20" would decode to a space; a file name must be taken
    // literally.
    dir.write("odd #name%20.json", "odd");
    for (const auto platform : {ghost::Platform::Desktop, ghost::Platform::Android}) {
        coretest::CoreEngine core(optionsWithAssets(dir, platform));
        EXPECT_EQ(TARNUtil::getStringFromStreamingAssets("gbcfg.json"), text);
        EXPECT_EQ(TARNUtil::getStringFromStreamingAssets("odd #name%20.json"), "odd");
        EXPECT_TRUE(TARNUtil::isNullorEmptyString(TARNUtil::getStringFromStreamingAssets("missing.json")));
    }
}

TEST(TARNUtilSetString, FillsLabelsInOrderAndSkipsNullOnes) {
    coretest::TempDir dir;
    dir.write("localizations/string.txt",
              "retry|Retry|\xE9\x87\x8D\xE8\xAF\x95\nmenu|Menu|\xE8\x8F\x9C\xE5\x8D\x95\n");
    coretest::CoreEngine core(optionsWithAssets(dir));
    auto& first = core.engine().createObject("first").addComponent<ghost::TextLabel>("old");
    auto& second = core.engine().createObject("second").addComponent<ghost::TextLabel>("old");

    TARNUtil::setString(nullptr);
    EXPECT_EQ(first.text(), "old");

    // The null label must not end the walk: the entry after it is still filled. An id without a
    // row becomes the label's text itself.
    TARNUtil::setString({{&first, "retry"}, {nullptr, "menu"}, {&second, "unknown"}});
    EXPECT_EQ(first.text(), "Retry");
    EXPECT_EQ(second.text(), "unknown");
}

TEST(TARNUtilAssets, FetchedAssetThatFailsGivesNoTextNotTheErrorPage) {
    ghost::testsupport::LocalHttpServer http;
    httplib::Server& server = http.routes();
    // httplib tries handlers in the order they were added, so this route has to come before the
    // catch-all pattern.
    server.Get("/assets/gbcfg.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"channel\":\"served\"}", "application/json");
    });
    server.Get(R"(/assets/.*)", [](const httplib::Request&, httplib::Response& res) {
        // The failing answer carries a body, so the test can tell a check of the status from a
        // check for empty text.
        res.status = 404;
        res.set_content("<html>not here</html>", "text/html");
    });
    ASSERT_GT(http.start(), 0);

    ghost::testing::HeadlessOptions options;
    options.platform = ghost::Platform::Android;
    options.assetsDir = http.url("/assets");
    {
        // The inner scope ends the engine while the server is still running.
        coretest::CoreEngine core(options);
        EXPECT_EQ(TARNUtil::getStringFromStreamingAssets("gbcfg.json"), "{\"channel\":\"served\"}");
        EXPECT_EQ(TARNUtil::getStringFromStreamingAssets("missing.json"), std::nullopt);
    }
}
