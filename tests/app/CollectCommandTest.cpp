/*
 * Runs the collector as a child process and checks it from outside: by its exit status, its HTTP
 * answers and the rows left in its SQLite file. The fixture spawns it on a port the system picks,
 * polls its redirected output for the first line and takes the port from there, and the tests post
 * batches to that port. Starting stores the child's pid and stopping clears it, so teardown can
 * tell whether one is still running. The fixture's database path stays the same within a test,
 * which lets a restart meet the rows of the run before.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/app/GhostProcess.h"
#include "tests/services/CollectorSupport.h"

namespace ghost::apptest {
namespace {

using servicestest::batchJson;
using servicestest::installId;
using servicestest::postBatch;
using servicestest::sqliteCount;
using servicestest::TEST_KEY;

/// `ghost collect` as its own process, for what only a process shows: its first line, its exit
/// status, and a kill -9.
class CollectCommandTest : public GhostProcessTest {
protected:
    /// Starts the collector and waits for its first line; the port it names, or -1.
    int startCollector(const std::vector<std::string>& extra, const std::string& keyVariable = {}) {
        std::vector<std::string> args = {GHOST_EXE, "collect", "--port", "0", "--db", m_db.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // argv holds bare pointers into args, so args must be complete by now: a later insertion
        // could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        // A key inherited from the test run's own environment is left out, so the child gets one
        // only through --key or keyVariable.
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string_view(*e).rfind("GHOST_ANALYTICS_KEY=", 0) != 0) environment.emplace_back(*e);
        if (!keyVariable.empty()) environment.push_back("GHOST_ANALYTICS_KEY=" + keyVariable);
        std::vector<char*> envp;
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (m_dir / "collect.err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool spawned = posix_spawn(&m_pid, GHOST_EXE, &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!spawned) return -1;
        // The first line comes once the store is open and the port bound.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            const std::string out = readWhole(m_out);
            const size_t end = out.find('\n');
            // Output without a newline may be half a line with half a port number, so the loop
            // polls on until the line is complete.
            if (end != std::string::npos) {
                m_firstLine = out.substr(0, end);
                // The last colon at or before the first comma precedes the port: from ":40123, and
                // more" stoi reads 40123 and stops at the comma. Without a comma the search covers
                // the whole line.
                const size_t colon = m_firstLine.rfind(':', m_firstLine.find(','));
                return std::stoi(m_firstLine.substr(colon + 1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    /// Sends the signal and waits; the exit status, or 128 + the signal that ended it.
    int stopCollector(int signal) {
        kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // The pid is gone once waitpid has reaped it; clearing it keeps TearDown from signalling
        // it again.
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void TearDown() override {
        // Reached with a live pid when a failed ASSERT left the test while the collector was
        // running.
        if (m_pid > 0) stopCollector(SIGKILL);
        GhostProcessTest::TearDown();
    }

    void SetUp() override {
        GhostProcessTest::SetUp();
        m_db = m_dir / "analytics.db";
        m_out = m_dir / "collect.out";
    }

    std::filesystem::path m_db;
    std::filesystem::path m_out;
    std::string m_firstLine;
    pid_t m_pid = 0;
};

TEST_F(CollectCommandTest, RefusesToStartWithoutAWriteKey) {
    const RunResult result = run({"collect", "--port", "0", "--db", (m_dir / "analytics.db").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(lineCount(result.err), 1u) << result.err;
    EXPECT_NE(result.err.find("GHOST_ANALYTICS_KEY"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "analytics.db"));

    const RunResult both =
        run({"collect", "--key", "k", "--db", "a.db", "--clickhouse", "http://127.0.0.1:1/"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(lineCount(both.err), 1u) << both.err;
}

TEST_F(CollectCommandTest, CommittedBatchesSurviveKillAndARestartOnTheSameFile) {
    const int port = startCollector({"--key", TEST_KEY});
    ASSERT_GT(port, 0) << readWhole(m_dir / "collect.err");
    EXPECT_EQ(m_firstLine.rfind("collect: listening on http://127.0.0.1:" + std::to_string(port), 0), 0u)
        << m_firstLine;
    for (int device = 1; device <= 4; ++device)
        ASSERT_EQ(postBatch(port, batchJson(installId(device), 50).dump()).status, 200);
    EXPECT_EQ(stopCollector(SIGKILL), 128 + SIGKILL);
    // Four devices with 50 events each make 200 rows: the batches answered with 200 were already
    // committed when the kill came.
    EXPECT_EQ(sqliteCount(m_db), 200);

    // The key from the environment this time; the replayed batch is already there.
    const int again = startCollector({}, TEST_KEY);
    ASSERT_GT(again, 0) << readWhole(m_dir / "collect.err");
    const auto replay = postBatch(again, batchJson(installId(4), 50).dump());
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(nlohmann::json::parse(replay.body)["duplicates"], 50);
    EXPECT_EQ(postBatch(again, batchJson(installId(5), 50).dump()).status, 200);
    EXPECT_EQ(stopCollector(SIGTERM), 0);
    // 200 rows from before, 50 replayed ones that add nothing and 50 from device 5 give 250.
    EXPECT_EQ(sqliteCount(m_db), 250);
}

} // namespace
} // namespace ghost::apptest
