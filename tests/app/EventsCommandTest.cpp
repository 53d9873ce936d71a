#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/bridge/EventStore.h"
#include "tests/LocalHttpServer.h"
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

// Thirty events over two days: more than the default 20, so a cut shows.
TEST_F(EventsExport, SinceGivesEverythingAfterItAndNamesMatchAsPatterns) {
    using Tarn::bridge::EventStore;
    std::filesystem::create_directories(dataDir());
    {
        EventStore store(std::filesystem::path(dataDir()) / EventStore::FILE_NAME);
        ASSERT_TRUE(store.isOpen());
        for (int i = 0; i < 30; ++i) {
            const std::string day = i < 5 ? "2026-01-01" : "2026-01-02";
            char time[20];
            std::snprintf(time, sizeof time, " 10:%02d:00", i);
            const std::string name = "level" + std::to_string(i % 3) + (i % 2 ? "_success" : "_enter");
            ASSERT_TRUE(store.append(day + time, std::string("umeng"), name,
                                     std::string("reporter,unity|level,") + std::to_string(i % 3)));
        }
    }
    const auto events = [this](std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", dataDir(), "events"});
        return run(args);
    };

    EXPECT_EQ(lineCount(events({}).out), 20u) << "without --since, the newest 20";
    EXPECT_EQ(lineCount(events({"--since", "2026-01-02"}).out), 25u) << "every event since, not 20";
    EXPECT_EQ(lineCount(events({"--since", "2026-01-02", "--last", "3"}).out), 3u);

    struct Row {
        const char* pattern;
        size_t lines;
    };
    for (const Row& row : {Row{"level1_success", 5}, Row{"level1_*", 10}, Row{"level*_success", 15},
                           Row{"level[02]_enter", 10}, Row{"level?", 0}}) {
        const RunResult r = events({"--name", row.pattern, "--last", "100"});
        EXPECT_EQ(r.status, 0) << row.pattern;
        EXPECT_EQ(lineCount(r.out), row.lines) << row.pattern << "\n" << r.out;
    }

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--name", "nothing_*"}, {"--since", "2027-01-01"}, {"--since", "2027-01-01", "--json"}}) {
        const RunResult none = events(args);
        EXPECT_EQ(none.status, 0);
        EXPECT_EQ(none.out, "") << args.back();
        EXPECT_EQ(none.err, "0 events\n") << args.back();
    }

    const RunResult json = events({"--json", "--last", "1"});
    const auto lines = jsonLines(json.out);
    ASSERT_EQ(lines.size(), 1u) << json.out;
    EXPECT_EQ(lines[0]["params"], "reporter,unity|level,2") << "the raw string stays";
    EXPECT_EQ(lines[0]["parameters"], nlohmann::json::parse(R"({"reporter":"unity","level":"2"})"));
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

TEST_F(EventsExport, AHeadlessRunWithACollectorLeavesNothingWaiting) {
    ghost::testsupport::LocalHttpServer collector;
    std::atomic<int> received{0};
    collector.routes().Post("/v1/batch", [&](const httplib::Request& req, httplib::Response& res) {
        // The server has already unpacked the gzip body.
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (body.is_object()) received += static_cast<int>(body["events"].size());
        res.set_content(R"({"accepted":1,"duplicates":0})", "application/json");
    });
    ASSERT_GT(collector.start(), 0);

    const RunResult played =
        run({"--headless", "--autoplay", "--levels", "1", "--data-dir", dataDir(), "--analytics-service",
             collector.url(), "--analytics-key", "k3y-for-tests"});
    collector.stop();
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.err.find("k3y-for-tests"), std::string::npos);

    const RunResult stats = run({"--data-dir", dataDir(), "events", "--stats", "--json"});
    ASSERT_EQ(stats.status, 0) << stats.err;
    const auto counts = nlohmann::json::parse(stats.out, nullptr, false);
    ASSERT_TRUE(counts.is_object()) << stats.out;
    EXPECT_EQ(counts["waiting"], 0);
    EXPECT_GT(counts["sent"].get<int>(), 0);
    EXPECT_EQ(counts["sent"].get<int>(), received.load());
    EXPECT_EQ(counts["kept_aside"], 0);
    EXPECT_EQ(counts["pruned"], 0);

    const RunResult plain = run({"--data-dir", dataDir(), "events", "--stats"});
    EXPECT_NE(plain.out.find("waiting 0\n"), std::string::npos) << plain.out;
}

} // namespace
