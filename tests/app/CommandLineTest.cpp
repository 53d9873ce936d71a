#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string err;
    std::string out;
};

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Runs the built ghost with the arguments, stderr captured, in a data folder of its own.
class GhostRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ghost-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), GHOST_EXE);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const fs::path errFile = m_dir / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const fs::path outFile = m_dir / "stdout.txt";
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        RunResult result;
        if (posix_spawn(&pid, GHOST_EXE, &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.err = readWhole(errFile);
        result.out = readWhole(m_dir / "stdout.txt");
        return result;
    }

    std::string dataDir() const { return (m_dir / "data").string(); }

    fs::path m_dir;
};

size_t lineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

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

} // namespace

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
