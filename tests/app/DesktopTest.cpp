/*
 * Runs the built program and checks its texts: the help of the program and its commands, the
 * manual page, the error for a folder without levels, and which log lines reach the console. One
 * table of commands, with a telling piece of help for each, drives both the help test and the
 * manual test, so a new command is covered by both once it has a row. The logging tests compare
 * two outlets, standard error and ghost.log in the data folder, as the same message may carry a
 * different level in each.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/GhostProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace ghost::apptest;

using Desktop = GhostProcessTest;

// The message stands here without its level, because the tests look for the same text behind
// [error] in the run log and behind [info] on the console.
const char* const ADMOB_RELOAD =
    "TARNMSG AdvertBaseController AdmobIntersController ID "
    "ca-app-pub-7315018455214863/2206481915 source Admob CacheTime touch, reload";
const char* const TOPON_RELOAD = "TARNMSG AdvertBaseController TopOnIntersController adver ID b62b1f12c7a9e4 "
                                 "source TopOn CacheTime touch, reload";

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
    // The line was logged and only kept off the console; without this check, a run that logs no
    // info at all would pass.
    EXPECT_NE(readWhole(fs::path(dataDir()) / "ghost.log").find("[info]"), std::string::npos);

    RunResult verbose = run({"--verbose", "--headless", "--frames", "5", "--data-dir", dataDir()});
    EXPECT_NE(verbose.err.find("[info]"), std::string::npos);

    RunResult quiet = run({"--quiet", "--headless", "--frames", "5", "--data-dir", dataDir()});
    EXPECT_EQ(quiet.err.find("[warning]"), std::string::npos) << quiet.err;

    // The two options contradict each other, so together they must be refused; the exact status is
    // left open.
    EXPECT_NE(run({"--quiet", "--verbose", "--headless", "--frames", "1", "--data-dir", dataDir()}).status,
              0);
}

// Each command and a piece of its own help (an option where it has one).
struct CommandRow {
    // One entry for each word, since a command may be nested: config check is passed as two
    // arguments.
    std::vector<std::string> command;
    const char* option;
};
const std::vector<CommandRow> COMMANDS{
    {{"events"}, "--since"},
    {{"report"}, "--clickhouse"},
    {{"refresh-config"}, "apply and store them"},
    {{"config", "check"}, "FILE"},
    {{"config-service"}, "--root"},
    {{"collect"}, "--key"},
    {{"ads"}, "--seconds"},
};

std::string joined(const std::vector<std::string>& words) {
    // Gives the name as the help prints it: the words config and check become "ghost config
    // check".
    std::string out = "ghost";
    for (const auto& w : words)
        out += " " + w;
    return out;
}

TEST_F(Desktop, ACommandsHelpShowsItsOwnOptionsUnderTheProgramsNameWithoutTheGamesNotes) {
    RunResult top = run({"--help"});
    EXPECT_NE(top.out.find("Usage: ghost [OPTIONS]"), std::string::npos) << top.out;
    // Help that took its name from the path the program was started by would show GHOST_EXE here.
    EXPECT_EQ(top.out.find(GHOST_EXE), std::string::npos) << "no path in Usage:";
    for (const auto& row : COMMANDS) {
        std::vector<std::string> args = row.command;
        args.push_back("--help");
        const RunResult r = run(args);
        const std::string name = joined(row.command);
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_NE(r.out.find("Usage: " + name + " "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(row.option), std::string::npos) << name;
        EXPECT_EQ(r.out.find("Scenes (--scene)"), std::string::npos) << name << " ends with the game's notes";
        EXPECT_NE(
            r.out.find("The options every command takes (--data-dir, --assets, --lang, --log, --verbose, "
                       "--quiet, ...) and the exit statuses: ghost --help.\n"),
            std::string::npos)
            << r.out;
    }
}

// help2man reads --help-all; the page has a subsection for each command with its options.
TEST_F(Desktop, TheManualPageDocumentsEveryCommandsOptions) {
    const RunResult all = run({"--help-all"});
    ASSERT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("Scenes (--scene)"), std::string::npos) << "the program's own help comes first";
    EXPECT_NE(all.out.find("\n*Commands*\n"), std::string::npos);
    for (const auto& row : COMMANDS) {
        const std::string name = joined(row.command);
        // Matches a heading at the start of a line with an indented line below it, so a mention of
        // the command in running text is not taken for its section.
        const size_t at = all.out.find("\n" + name + ":\n  ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << all.out;
        // Searching from the heading leaves out the program's own help and the sections of earlier
        // commands.
        EXPECT_NE(all.out.find(row.option, at), std::string::npos) << name;
    }
#ifdef GHOST_MAN_PAGE
    // Compiled only when the build defines GHOST_MAN_PAGE, the path of the page to read.
    const std::string page = readWhole(GHOST_MAN_PAGE);
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find(".SH COMMANDS"), std::string::npos);
    for (const auto& row : COMMANDS)
        EXPECT_NE(page.find(".SS \"" + joined(row.command) + ":\""), std::string::npos)
            << joined(row.command);
    // The page writes an option's hyphen as \-, so --since stands in it as \-\-since.
    EXPECT_NE(page.find("\\-\\-since"), std::string::npos);
    EXPECT_NE(page.find("\\-\\-threads"), std::string::npos);
#endif
}

TEST_F(Desktop, NoLevelFilesNamesTheFolderItLookedIn) {
    fs::create_directories(m_dir / "empty");
    const RunResult r = run({"--headless", "--frames", "1", "--assets", (m_dir / "empty").string()});
    EXPECT_EQ(r.status, 1);
    // Compares the whole of standard error, so a second line or a log line on the console fails
    // the test too.
    EXPECT_EQ(r.err, "ghost: no level files in " + (m_dir / "empty" / "levels").string() +
                         " (the folder --assets names)\n");
}

// A never-loaded controller reads as expired: the reload line is routine, so the console keeps
// it at info while the run log has it as the controller wrote it.
TEST_F(Desktop, AFreshStartShowsTheCacheReloadAsInfoAndTheRunLogKeepsItsErrorLevel) {
    const RunResult fresh = run({"--headless", "--frames", "5", "--data-dir", dataDir()});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(fresh.err.find("CacheTime"), std::string::npos) << fresh.err;
    EXPECT_EQ(fresh.err.find("[error]"), std::string::npos) << fresh.err;
    const std::string runLog = readWhole(fs::path(dataDir()) / "ghost.log");
    for (const char* line : {ADMOB_RELOAD, TOPON_RELOAD})
        EXPECT_NE(runLog.find(std::string("[error] ") + line + "\n"), std::string::npos) << line << "\n"
                                                                                         << runLog;

    // This second run on the same folder must show the reload again, so the five frames before it
    // do not leave the controllers counted as loaded.
    const RunResult verbose = run({"--verbose", "--headless", "--frames", "5", "--data-dir", dataDir()});
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.err.find("[error]"), std::string::npos) << verbose.err;
    for (const char* line : {ADMOB_RELOAD, TOPON_RELOAD})
        EXPECT_NE(verbose.err.find(std::string("[info] ") + line + "\n"), std::string::npos) << line;
}

} // namespace
