#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/bridge/EventStore.h"
#include "tests/app/GhostProcess.h"

namespace {

using namespace ghost::apptest;

using EventsExport = GhostProcessTest;

std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

TEST_F(EventsExport, FiltersByNameAndTimeAndExportsJsonLines) {
    ASSERT_EQ(run({"--headless", "--autoplay", "--levels", "2", "--data-dir", dataDir()}).status, 0);

    RunResult won = run({"--data-dir", dataDir(), "events", "--json", "--name", "level0_success"});
    ASSERT_EQ(won.status, 0) << won.err;
    const auto events = jsonLines(won.out);
    ASSERT_EQ(events.size(), 1u) << won.out;
    EXPECT_EQ(events[0]["name"], "level0_success");
    EXPECT_EQ(events[0]["vendor"], "umeng");
    EXPECT_EQ(events[0]["params"], "reporter,unity");
    EXPECT_EQ(events[0]["time"].get<std::string>().size(), 19u);

    // --last counts what the filters let through.
    RunResult entered = run({"--data-dir", dataDir(), "events", "--name", "level1_enter", "--last", "1"});
    EXPECT_EQ(lineCount(entered.out), 1u) << entered.out;
    EXPECT_NE(entered.out.find(" level1_enter "), std::string::npos) << entered.out;

    const std::string day = events[0]["time"].get<std::string>().substr(0, 10);
    EXPECT_GE(lineCount(run({"--data-dir", dataDir(), "events", "--since", day}).out), 4u);
    EXPECT_EQ(run({"--data-dir", dataDir(), "events", "--since", "9999-01-01"}).out, "");

    RunResult bad = run({"--data-dir", dataDir(), "events", "--since", "yesterday"});
    EXPECT_NE(bad.status, 0);
    EXPECT_EQ(lineCount(bad.err), 1u) << bad.err;
}

// What a configuration can carry into an event: a terminal title set by ESC ] ... BEL, a screen
// clear, a C1 control, and a byte that is not UTF-8 (the store takes any text).
TEST_F(EventsExport, TextFromTheStoreReachesTheTerminalEscapedAndJsonStaysValid) {
    using Tarn::bridge::EventStore;
    std::filesystem::create_directories(dataDir());
    {
        EventStore store(std::filesystem::path(dataDir()) / EventStore::FILE_NAME);
        ASSERT_TRUE(store.isOpen());
        ASSERT_TRUE(store.append("2026-01-01 12:00:00", std::string("umeng"),
                                 std::string("level0_success\x1b]0;owned\x07"),
                                 std::string("a\x1b[2J\xc2\x9b"
                                             "b\nc\xff")));
    }

    RunResult text = run({"--data-dir", dataDir(), "events"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "2026-01-01 12:00:00 umeng level0_success\\x1b]0;owned\\x07 "
                        "a\\x1b[2J\\u009bb\\x0ac\\xff\n");

    RunResult json = run({"--data-dir", dataDir(), "events", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const auto events = jsonLines(json.out);
    ASSERT_EQ(events.size(), 1u) << json.out;
    EXPECT_EQ(events[0]["name"], "level0_success\x1b]0;owned\x07");
    EXPECT_EQ(events[0]["params"], "a\x1b[2J\xc2\x9b"
                                   "b\nc\xef\xbf\xbd")
        << "an invalid byte is replaced";
    EXPECT_EQ(json.out.find('\x1b'), std::string::npos) << "JSON escapes every control character";
}

} // namespace
