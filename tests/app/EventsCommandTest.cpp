#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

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

} // namespace
