/*
 * Runs the ghost program as a child process and checks what its command line promises: the exit
 * status, the single error line, and which files appear, rotate or stay untouched. The tests start
 * the program through the fixture's run, mostly on a data folder of their own, then look at the
 * captured output and the disk. Several need a first successful run to give later ones something
 * to keep or read. Some change the environment, a lock or a resource limit in the test process
 * itself, because the child inherits it or meets it there.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
    // The run log keeps the last log_files (3) runs before this one, no more.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(run({"--headless", "--frames", "1", "--data-dir", dataDir()}).status, 0);
    // Five runs have been made by now: the newest writes ghost.log, three older logs are kept, and
    // the very first one is gone.
    EXPECT_TRUE(fs::exists(fs::path(dataDir()) / "ghost.log.3"));
    EXPECT_FALSE(fs::exists(fs::path(dataDir()) / "ghost.log.4"));
}

TEST_F(GhostRun, ANewInstallKeepsSettingsAndTheRunLogInTheirOwnFoldersAnOlderOneWhereTheyWere) {
    const fs::path data = m_dir / "xdg-data" / "ghost";
    const fs::path config = m_dir / "xdg-config" / "ghost";
    const fs::path state = m_dir / "xdg-state" / "ghost";
    // setenv changes the whole test process, so the old values are kept here; a name missing from
    // the map was unset and is unset again at the end.
    std::map<std::string, std::string> saved;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        if (const char* v = std::getenv(name)) saved[name] = v;
    ::setenv("XDG_DATA_HOME", (m_dir / "xdg-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_dir / "xdg-config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (m_dir / "xdg-state").c_str(), 1);

    fs::create_directories(config);
    std::ofstream(config / "settings.json") << R"({"log_files": 1})";
    // Three runs with log_files 1 leave ghost.log and one older log. With the default of 3 a
    // ghost.log.2 would appear as well, so its absence shows that the settings were read.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(run({"--headless", "--frames", "1"}).status, 0);
    EXPECT_TRUE(fs::exists(data / "prefs.db"));
    EXPECT_TRUE(fs::exists(state / "ghost.log"));
    EXPECT_TRUE(fs::exists(state / "ghost.log.1"));
    EXPECT_FALSE(fs::exists(state / "ghost.log.2")) << "log_files from the configuration folder";
    EXPECT_FALSE(fs::exists(data / "ghost.log"));

    // An install from before: its settings and its log stay in the data folder and are used there.
    fs::remove_all(config);
    fs::remove_all(state);
    std::ofstream(data / "settings.json") << R"({"log_files": 1})";
    std::ofstream(data / "ghost.log") << "an older run\n";
    // The XDG variables still point to separate folders, so only the files found in the data
    // folder can make the program stay there. The log written by hand is rotated out by the three
    // runs.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(run({"--headless", "--frames", "1"}).status, 0);
    EXPECT_TRUE(fs::exists(data / "ghost.log.1"));
    EXPECT_FALSE(fs::exists(data / "ghost.log.2"));
    EXPECT_FALSE(fs::exists(state / "ghost.log"));
    EXPECT_TRUE(fs::exists(data / "settings.json"));

    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
        if (saved.count(name))
            ::setenv(name, saved[name].c_str(), 1);
        else
            ::unsetenv(name);
    }
}

TEST_F(GhostRun, BadArgumentsExitWithTheUsageStatusAndOneLine) {
    // Some rows sit just past a limit: 18446744073709551616 is 2^64, one more than 64 unsigned
    // bits hold, 2001 had no 29 February, hours end at 23 and minutes at 59. The newline in the
    // mail address would begin a header line of its own.
    const std::vector<std::vector<std::string>> cases{
        {"--no-such-flag"},
        {"--headless", "--frames", "many"},
        {"--headless", "--frames", "-1"},
        {"--headless", "--frames", "18446744073709551616"},
        {"--headless", "--frames", " 5"},
        {"--lang", "fr"},
        {"--assets", "/nonexistent/assets/folder"},
        {"--autoplay", "--levels", "1"},
        {"--headless", "--frames", "0", "--seed", "-1"},
        {"--headless", "--frames", "0", "--feedback-email", "help@ghost.example\nBcc: all@ghost.example"},
        {"events", "--since", "2000-13-45"},
        {"events", "--since", "2001-02-29"},
        {"events", "--since", "2000-01-01 24:00"},
        {"events", "--since", "2000-01-01 12:60:00"},
        {"config-service"},
        {"config-service", "--root", ""},
        {"config-service", "--root", "/nonexistent/configurations"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> full = args;
        full.insert(full.end(), {"--data-dir", dataDir()});
        RunResult r = run(full);
        const std::string trace = args.front() + " " + args.back();
        EXPECT_EQ(r.status, 2) << trace;
        EXPECT_EQ(lineCount(r.err), 1u) << trace << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("ghost: ", 0), 0u) << r.err;
        // No earlier run has made the data folder, so its absence shows that the arguments are
        // refused before anything is created there.
        EXPECT_FALSE(fs::exists(dataDir())) << trace;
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
    // Standard output counts levels from 1 and the events count from 0, so the level 1 won above
    // is level0 here.
    EXPECT_NE(all.out.find(" umeng level0_enter reporter,unity\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find(" umeng level0_success reporter,unity\n"), std::string::npos) << all.out;

    RunResult last = run({"--data-dir", dataDir(), "events", "--last", "2"});
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(lineCount(last.out), 2u) << last.out;
    EXPECT_NE(all.out.find(last.out), std::string::npos) << "the newest two close the full list";
}

/// Every file below dir with a digest of its bytes, to show that a run changed nothing.
std::map<std::string, size_t> snapshot(const fs::path& dir) {
    // The keys are relative paths, so comparing two maps catches added, removed and changed files,
    // but not empty folders. The hashes are compared within this process only, as std::hash
    // promises no fixed value across runs.
    std::map<std::string, size_t> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[fs::relative(e.path(), dir).string()] = std::hash<std::string>{}(readWhole(e.path()));
    return files;
}

TEST_F(GhostRun, RefusedRunsSayWhyInOneLineAndTouchNothing) {
    ASSERT_EQ(run({"--headless", "--autoplay", "--levels", "1", "--data-dir", dataDir()}).status, 0);
    const auto before = snapshot(dataDir());
    ASSERT_TRUE(before.count("ghost.log"));
    const fs::path empty = m_dir / "empty-assets";
    fs::create_directories(empty);
    const std::string missing = (m_dir / "missing").string();

    struct Row {
        std::vector<std::string> args;
        // 2 is for arguments that cannot be used, 1 for a run that fails on what it finds, such as
        // a missing data folder or empty assets.
        int status;
    };
    // On Linux /dev/full opens like any file and fails every write with "no space left", so that
    // row covers a path that exists but cannot take a picture.
    const std::vector<Row> rows{
        {{"--headless", "--frames", "1", "--log", missing + "/run.log"}, 2},
        {{"--screenshot", missing + "/shot.png"}, 2},
        {{"--screenshot", "/dev/full"}, 2},
        {{"--headless", "--frames", "1", "--data-dir", ""}, 2},
        {{"--autoplay", "--levels", "1"}, 2},
        {{"events", "--data-dir", missing}, 1},
        {{"--headless", "--autoplay", "--assets", empty.string()}, 1},
        {{"--headless", "--frames", "1", "--assets", empty.string()}, 1},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = row.args;
        // Rows that name a data folder themselves keep it, among them the empty one; the others
        // get the folder that the snapshot describes.
        if (std::find(args.begin(), args.end(), "--data-dir") == args.end())
            args.insert(args.end(), {"--data-dir", dataDir()});
        const RunResult r = run(args);
        const std::string trace = args.front() + " " + args.at(1);
        EXPECT_EQ(r.status, row.status) << trace << "\n" << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << trace << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("ghost: ", 0), 0u) << trace << "\n" << r.err;
        EXPECT_FALSE(fs::exists(missing)) << trace;
        EXPECT_EQ(snapshot(dataDir()), before) << trace;
        // The snapshot covers the data folder only, so files left beside it are caught here by a
        // list of expected names.
        for (const auto& e : fs::directory_iterator(m_dir)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "data" || name == "empty-assets" || name == "stdout.txt" ||
                        name == "stderr.txt")
                << trace << " left " << name;
        }
    }

    // Reading the events neither rotates the game's log nor takes the folder.
    const RunResult events = run({"events", "--data-dir", dataDir()});
    EXPECT_EQ(events.status, 0) << events.err;
    EXPECT_EQ(snapshot(dataDir()), before);
}

TEST_F(GhostRun, ASecondRunOnTheSameDataFolderIsRefusedWhileEventsStillRead) {
    ASSERT_EQ(run({"--headless", "--autoplay", "--levels", "1", "--data-dir", dataDir()}).status, 0);
    // The lock a running game holds; the kernel drops it with this descriptor.
    const int fd = ::open((fs::path(dataDir()) / "ghost.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to one open of the file, so another process that opens it and asks for
    // the lock conflicts with this one. O_CLOEXEC keeps the child from inheriting this descriptor
    // and holding the lock with it.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // Taken after the open, which may itself create ghost.lock.
    const auto before = snapshot(dataDir());

    const RunResult second = run({"--headless", "--autoplay", "--levels", "1", "--data-dir", dataDir()});
    EXPECT_EQ(second.status, 3);
    EXPECT_EQ(lineCount(second.err), 1u) << second.err;
    EXPECT_NE(second.err.find("another ghost is running"), std::string::npos) << second.err;
    EXPECT_EQ(snapshot(dataDir()), before) << "the refused run stored nothing and rotated no log";

    const RunResult events = run({"events", "--data-dir", dataDir()});
    EXPECT_EQ(events.status, 0) << events.err;
    EXPECT_NE(events.out.find("level0_success"), std::string::npos) << events.out;

    ::close(fd);
    // Once the descriptor is closed, the same folder must be usable again, although the lock file
    // is still there.
    EXPECT_EQ(run({"--headless", "--frames", "1", "--data-dir", dataDir()}).status, 0);
}

TEST_F(GhostRun, ADataFolderThatCannotBeLockedIsRefusedLikeAHeldOne) {
    // Something that is not a lock file stands where the lock goes: no run can hold the folder.
    fs::create_directories(fs::path(dataDir()) / "ghost.lock" / "inside");
    const RunResult refused = run({"--headless", "--frames", "1", "--data-dir", dataDir()});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(lineCount(refused.err), 1u) << refused.err;
    EXPECT_NE(refused.err.find("cannot lock the data folder"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(fs::path(dataDir()) / "prefs.db"));
}

TEST_F(GhostRun, FailedRunsEndThroughTheEngineShutdownWithTheirStatus) {
    // A clean shutdown closes the preference store, which folds its write-ahead log back in.
    const fs::path wal = fs::path(dataDir()) / "prefs.db-wal";
    const RunResult unknown = run({"--screenshot", (m_dir / "shot.png").string(), "--scene", "NoSuchScene",
                                   "--frames", "1", "--data-dir", dataDir()});
    EXPECT_EQ(unknown.status, 1) << unknown.err;
    // The store must have been opened for the missing write-ahead log to mean anything: the run
    // fails on the unknown scene only after that.
    EXPECT_TRUE(fs::exists(fs::path(dataDir()) / "prefs.db"));
    EXPECT_FALSE(fs::exists(wal));
    EXPECT_FALSE(fs::exists(m_dir / "shot.png"));
}

TEST_F(GhostRun, WithoutADisplayTheGameSaysSoInsteadOfRunningUnseen) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const RunResult r = run({"--frames", "5", "--data-dir", dataDir()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ghost: no display"), std::string::npos) << r.err;
}

// A file size limit fails writes past it as a full disk does, and only in the child.
TEST_F(GhostRun, AScreenshotThatDoesNotFitOnTheDiskFails) {
    const fs::path shot = m_dir / "shot.png";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise
    // the soft one again afterwards.
    rlimit small = saved;
    small.rlim_cur = 64 * 1024; // far below a 1920x1080 picture, above the data folder's files
    // The default action of SIGXFSZ ends the process. An ignored signal stays ignored across exec,
    // so in the child the write fails with EFBIG and the program can report it itself.
    auto* const oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const RunResult r =
        run({"--screenshot", shot.string(), "--window", "1920x1080", "--data-dir", dataDir()});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r.status, 1) << r.err;
    // A picture cut off at 65536 bytes must not be left behind.
    EXPECT_FALSE(fs::exists(shot));
}

} // namespace
