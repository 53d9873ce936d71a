#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/GhostProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace ghost::apptest;

using Desktop = GhostProcessTest;

TEST_F(Desktop, HelpNamesScenesEnvironmentFoldersAndExitStatuses) {
    RunResult r = run({"--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* piece :
         {"Splash, Menu, Game, Shop", "Interstitial", "XDG_DATA_HOME", "XDG_DATA_DIRS", "GHOST_FONT",
          "GHOST_CONFIG_SERVICE", "~/.local/share/ghost", "share/ghost/assets", "Exit status", "F12",
          "--verbose", "--quiet", "--version", "config-service", "ads"})
        EXPECT_NE(r.out.find(piece), std::string::npos) << piece;

    RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("ghost ", 0), 0u) << version.out;
    EXPECT_EQ(lineCount(version.out), 1u);
}

TEST_F(Desktop, ConsoleShowsInfoLinesOnlyWhenAskedWhileTheRunLogKeepsThemAll) {
    RunResult plain = run({"--headless", "--frames", "5", "--data-dir", dataDir()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err.find("[info]"), std::string::npos) << plain.err;
    EXPECT_NE(readWhole(fs::path(dataDir()) / "ghost.log").find("[info]"), std::string::npos);

    RunResult verbose = run({"--verbose", "--headless", "--frames", "5", "--data-dir", dataDir()});
    EXPECT_NE(verbose.err.find("[info]"), std::string::npos);

    RunResult quiet = run({"--quiet", "--headless", "--frames", "5", "--data-dir", dataDir()});
    EXPECT_EQ(quiet.err.find("[warning]"), std::string::npos) << quiet.err;

    EXPECT_NE(run({"--quiet", "--verbose", "--headless", "--frames", "1", "--data-dir", dataDir()}).status,
              0);
}

} // namespace
