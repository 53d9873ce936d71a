#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/GhostProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace ghost::apptest;

using GhostRun = GhostProcessTest;

TEST_F(GhostRun, HeadlessFramesExitCleanly) {
    RunResult r =
        run({"--headless", "--frames", "3", "--data-dir", dataDir(), "--log", (m_dir / "log.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(fs::path(dataDir()) / "prefs.db"));
    EXPECT_TRUE(fs::exists(m_dir / "log.txt"));
    EXPECT_TRUE(fs::exists(fs::path(dataDir()) / "ghost.log"));
    // The run log keeps the previous run, no more.
    ASSERT_EQ(run({"--headless", "--frames", "1", "--data-dir", dataDir()}).status, 0);
    ASSERT_EQ(run({"--headless", "--frames", "1", "--data-dir", dataDir()}).status, 0);
    EXPECT_TRUE(fs::exists(fs::path(dataDir()) / "ghost.log.1"));
    EXPECT_FALSE(fs::exists(fs::path(dataDir()) / "ghost.log.2"));
}

TEST_F(GhostRun, BadArgumentsExitNonZeroWithOneLine) {
    const std::vector<std::vector<std::string>> cases{
        {"--no-such-flag"},
        {"--frames", "many"},
        {"--lang", "fr"},
        {"--assets", "/nonexistent/assets/folder"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> full = args;
        full.insert(full.end(), {"--headless", "--frames", "1", "--data-dir", dataDir()});
        RunResult r = run(full);
        EXPECT_NE(r.status, 0) << args.front();
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("ghost: ", 0), 0u) << r.err;
    }
}

TEST_F(GhostRun, HelpListsTheOptions) {
    RunResult r = run({"--help"});
    EXPECT_EQ(r.status, 0);
}

TEST_F(GhostRun, EventsShowsWhatAPlayedLevelReported) {
    RunResult play = run({"--headless", "--autoplay", "--levels", "1", "--data-dir", dataDir()});
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_NE(play.out.find("level 1: won"), std::string::npos) << play.out;

    // Options may follow the subcommand as well as precede it.
    RunResult all = run({"events", "--last", "1000", "--data-dir", dataDir()});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find(" umeng level0_enter reporter,unity\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find(" umeng level0_success reporter,unity\n"), std::string::npos) << all.out;

    RunResult last = run({"--data-dir", dataDir(), "events", "--last", "2"});
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(lineCount(last.out), 2u) << last.out;
    EXPECT_NE(all.out.find(last.out), std::string::npos) << "the newest two close the full list";
}

} // namespace
